/*
 * Integration tests for KeyValueBox, a store that appends each put or removal to <name>.kvs as one
 * FrameCodec frame and answers reads from memory. They follow data from put, through the file and
 * back through a reopen. They also check when compaction happens, which is when stale frames pass
 * 60 and also exceed 15 % of the live keys. Further tests cover recovery from cut or bit-flipped
 * tails, leftover .compact files, the per-store lock, file modes and refused writes. init gives
 * each test a fresh QTemporaryDir and cleanup deletes it, while buildHistory records a 50-frame
 * file, with the state after each frame, for the cut and bit-flip tests to replay.
 */
#include "services/store/frame_codec.h"
#include "services/store/key_value_box.h"
#include "services/store/store_error.h"
#include "store_test_util.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

using namespace karvo;
using namespace karvo::test;

namespace {

using State = QMap<QString, QVariant>;

// Snapshot of each listed key with its value. Dereferencing get() assumes that every key keys()
// lists can be found.
State stateOf(const KeyValueBox &box)
{
    State s;
    for (const QString &key : box.keys())
        s.insert(key, *box.get(key));
    return s;
}

// Same frame builder as in the codec tests: the length counts prefix, content and CRC, and the CRC
// covers the length prefix.
QByteArray frameAround(const QByteArray &content)
{
    QByteArray f(4, '\0');
    qToLittleEndian<quint32>(quint32(content.size() + 8), f.data());
    f += content;
    QByteArray crc(4, '\0');
    qToLittleEndian<quint32>(
        quint32(::crc32(0L, reinterpret_cast<const Bytef *>(f.constData()), uInt(f.size()))),
        crc.data());
    return f + crc;
}

} // namespace

// _tmp is recreated by init and freed by cleanup for every test, so dir() and data() are only
// valid inside a test slot.
class TestKeyValueBox : public QObject {
    Q_OBJECT

    QTemporaryDir *_tmp = nullptr;
    // The store directory sits one level below the temporary directory, so open() has to create
    // it.
    QString dir() const { return _tmp->path() + "/store"; }
    // Data file path for a store; open lower-cases names, so "Auth" maps to auth.kvs.
    QString data(const QString &name = "auth") const { return dir() + "/" + name + ".kvs"; }

    // A 50-frame file of puts, replacements and deletions, with the state after each frame.
    struct History {
        // The whole file after the last recorded frame.
        QByteArray bytes;
        QList<qint64> ends; // ends[i]: file offset after frame i
        // states[i] holds the keys and values after frame i, as stateOf reads them.
        QList<State> states;
    };
    History buildHistory()
    {
        // Built with a real box, so the bytes are exactly what KeyValueBox writes.
        History h;
        auto box = KeyValueBox::open(dir(), "hist");
        for (int i = 0; h.ends.size() < 50; ++i) {
            const QString key = QStringLiteral("key%1").arg(i % 7);
            // Every fifth step removes its key if present. Otherwise every third step writes a map
            // and the rest write text, so the seven keys see new entries, replacements and
            // deletions.
            if (i % 5 == 4 && box->contains(key))
                box->remove(key);
            else if (i % 3 == 0)
                box->put(key, QVariantMap{
                                  {"n", i}, {"t", QString(i % 5, QChar('x'))}, {"b", i % 2 == 0}});
            else
                box->put(key, QStringLiteral("value %1").arg(i));
            // The file size right after a write is the offset where that frame ends.
            h.ends.append(box->fileSize());
            h.states.append(stateOf(*box));
        }
        // Closing the box releases the file and its lock before the bytes are read and the file is
        // removed.
        box.reset();
        h.bytes = readFile(data("hist"));
        QFile::remove(data("hist"));
        return h;
    }

private Q_SLOTS:
    void init()
    {
        _tmp = new QTemporaryDir;
        QVERIFY(_tmp->isValid());
    }
    void cleanup()
    {
        delete _tmp;
        _tmp = nullptr;
    }

    void putIsOneFrameAndSurvivesReopen()
    {
        {
            auto box = KeyValueBox::open(dir(), "Auth"); // names are lower-cased
            QCOMPARE(box->dataPath(), data());
            QVERIFY(!box->get("jwt_token"));
            box->put("jwt_token", QStringLiteral("abc"));
            const QVariant abc(QStringLiteral("abc"));
            // The file holds exactly one frame after the first put, with nothing in front of it.
            QCOMPARE(readFile(data()),
                     FrameCodec::encodeFrame(FrameCodec::textKey("jwt_token"), &abc));
            QCOMPARE(readFile(data()).size(), 27);
            box->put("current_user", QVariantMap{{"id", "u"}, {"chat", qint64(99)}});
            // Null is stored as a value, not as absence: contains() is true and get() gives a
            // Nullptr variant.
            box->put("empty", QVariant::fromValue(nullptr));
        }
        auto box = KeyValueBox::open(dir(), "auth");
        QCOMPARE(box->get("jwt_token"), QVariant(QStringLiteral("abc")));
        QCOMPARE(box->get("current_user"),
                 QVariant(QVariantMap{{"id", "u"}, {"chat", qint64(99)}}));
        QVERIFY(box->contains("empty"));
        QCOMPARE(box->get("empty")->typeId(), int(QMetaType::Nullptr));
        QCOMPARE(box->size(), 3);
        // With only distinct keys written, no frame is stale.
        QCOMPARE(box->staleCount(), 0);
    }

    void batchesAndDeletions()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        // The batch writes three frames; the second "a" makes the first "a" frame stale, hence a
        // count of 1.
        box->putAll({{"a", "1"}, {"b", "2"}, {"a", "3"}});
        QCOMPARE(box->get("a"), QVariant("3"));
        QCOMPARE(box->staleCount(), 1);
        const qint64 size = box->fileSize();
        box->removeAll({"missing", "b", "b"});
        // One deletion frame: the missing key and the repeat write nothing.
        QCOMPARE(box->fileSize(), size + 4 + 1 + 1 + 1 + 4);
        QCOMPARE(box->staleCount(), 2);
        box.reset();
        box = KeyValueBox::open(dir(), "auth");
        QCOMPARE(stateOf(*box), (State{{"a", "3"}}));
        QCOMPARE(box->staleCount(), 2); // counted again while reading
    }

    void compactsAfterSixtySecondWrite()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        for (int i = 1; i <= 61; ++i)
            box->put("theme_mode", QStringLiteral("v%1").arg(i % 10));
        QCOMPARE(box->staleCount(), 60);
        // One frame for "theme_mode" with two-character text: length 4, key kind 1, key length 1,
        // key 10, type 1, text length 4, text 2, CRC 4, giving 27 bytes.
        const qint64 frame = 4 + 1 + 1 + 10 + 1 + 4 + 2 + 4;
        QCOMPARE(readFile(data()).size(), 61 * frame); // not yet compacted
        // The 62nd write raises the stale count to 61, past 60, and the file is rewritten with
        // only the live frame.
        box->put("theme_mode", QStringLiteral("last"));
        QCOMPARE(box->staleCount(), 0);
        const QVariant last(QStringLiteral("last"));
        QCOMPARE(readFile(data()),
                 FrameCodec::encodeFrame(FrameCodec::textKey("theme_mode"), &last));
        QCOMPARE(box->fileSize(), frame + 2); // "last" is two bytes longer than "vN"
        // The temporary .compact file is gone once compaction finishes, and the rewritten data
        // file has mode 0600.
        QVERIFY(!QFile::exists(dir() + "/auth.kvs.compact"));
        QCOMPARE(fileMode(data()), 0600);
        // Appends after a compaction land in the new file.
        box->put("menu_side", QStringLiteral("right"));
        box.reset();
        box = KeyValueBox::open(dir(), "auth");
        QCOMPARE(stateOf(*box), (State{{"theme_mode", "last"}, {"menu_side", "right"}}));
    }

    // Besides 60 stale frames, compaction waits for stale frames to exceed 15 % of the live
    // keys: a large store is not rewritten for every 61 replacements.
    void compactionWaitsForTheStaleShare()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        QList<std::pair<QString, QVariant>> live;
        // With 1000 live keys, 15 % is 150 stale frames.
        for (int i = 0; i < 1000; ++i)
            live.append({QStringLiteral("k%1").arg(i), i});
        box->putAll(live);
        const qint64 liveSize = box->fileSize();
        // Each replacement adds one stale frame. None of them compacts, even past 60, because 150
        // is not more than 15 % of 1000.
        for (int i = 1; i <= 150; ++i) {
            box->put(QStringLiteral("k%1").arg(i), -i);
            QCOMPARE(box->staleCount(), i);
        }
        const qint64 uncompacted = box->fileSize();
        // Each replacement frame is longer than 10 bytes, so 150 of them grow the file by more
        // than 1500 bytes.
        QVERIFY(uncompacted > liveSize + 150 * 10);
        box->put(QStringLiteral("k151"), -151); // 151 of 1,000: over the share
        QCOMPARE(box->staleCount(), 0);
        QVERIFY(box->fileSize() < uncompacted);
        box.reset();
        box = KeyValueBox::open(dir(), "auth");
        QCOMPARE(box->size(), 1000);
        // Compaction leaves one frame per key, so the reopened box counts nothing stale.
        QCOMPARE(box->staleCount(), 0);
        QCOMPARE(box->get("k0"), QVariant(0));
        QCOMPARE(box->get("k151"), QVariant(-151));
    }

    void compactionKeepsLiveFramesInOrder()
    {
        // Integer keys (never written by the app) are live keys too and survive compaction.
        const QByteArray intFrame = frameAround(QByteArray::fromHex("0007000000"
                                                                    "0301"));
        QDir().mkpath(dir());
        QVERIFY(writeFile(data(), intFrame));
        auto box = KeyValueBox::open(dir(), "auth");
        box->put("a", 1);
        // After the first put of "b", the 61 that follow make 61 stale frames, and the last put
        // triggers compaction.
        for (int i = 0; i < 62; ++i)
            box->put("b", i);
        QCOMPARE(box->staleCount(), 0); // compacted by the last put
        // The integer key, "a" and "b" are the three live keys.
        QCOMPARE(box->size(), 3);
        const QByteArray file = readFile(data());
        QVERIFY(file.startsWith(intFrame)); // offset order kept
        const QVariant one(1), last(61);
        // After the integer-key frame come the frame for "a" and the final frame for "b", in the
        // order they were written.
        QCOMPARE(file.mid(intFrame.size()),
                 FrameCodec::encodeFrame(FrameCodec::textKey("a"), &one) +
                     FrameCodec::encodeFrame(FrameCodec::textKey("b"), &last));
    }

    void deletingEverythingCompactsToEmpty()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        // Each of the 60 removals adds one stale frame, so the count reaches 60 before the last
        // key goes.
        for (int i = 0; i < 61; ++i)
            box->put(QStringLiteral("k%1").arg(i), i);
        QStringList all = box->keys();
        box->removeAll(all.mid(0, 60));
        QCOMPARE(box->staleCount(), 60);
        box->remove(all.last()); // 61 stale, 0 live
        // With nothing live, compaction writes no frames and the data file ends up with zero
        // length.
        QCOMPARE(box->fileSize(), 0);
        QCOMPARE(readFile(data()).size(), 0);
    }

    void compactionFailsOnShortFile()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        box->put("a", "1");
        box->put("b", "2");
        // Cutting one byte breaks the last frame, and compaction, which reads the live frames back
        // from the file, hits end of file.
        QVERIFY(QFile::resize(data(), box->fileSize() - 1));
        try {
            box->compact();
            QFAIL("no error");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), QStringLiteral("Could not compact box: Unexpected EOF."));
        }
        // The failed compaction leaves no temporary file behind.
        QVERIFY(!QFile::exists(dir() + "/auth.kvs.compact"));
    }

    void cutAtEveryOffset()
    {
        const History h = buildHistory();
        QCOMPARE(h.ends.size(), 50);
        int deletions = 0;
        // Counts the steps where the number of keys dropped, to make sure recovery is also tested
        // on deletion frames.
        for (int i = 1; i < 50; ++i)
            deletions += h.states[i].size() < h.states[i - 1].size();
        QVERIFY(deletions >= 5);

        // Syncing adds nothing to what is checked here and makes the loop slow.
        const KeyValueBox::Options noSync{.sync = false};
        // Every prefix of the history, from empty to complete, is written as the data file and
        // opened.
        for (qint64 cut = 0; cut <= h.bytes.size(); ++cut) {
            QVERIFY(writeFile(data("cut"), h.bytes.left(cut)));
            int whole = 0;
            // whole is the number of frames ending at or before the cut, and good is where the
            // last of them ends, the offset recovery must cut back to. For example, ends 27 and 54
            // with a cut at 30 give whole 1 and good 27.
            while (whole < h.ends.size() && h.ends[whole] <= cut)
                ++whole;
            const qint64 good = whole ? h.ends[whole - 1] : 0;
            const State expected = whole ? h.states[whole - 1] : State{};
            // Only a cut inside a frame leaves a torn tail. A cut on a frame boundary is a clean
            // file and must open without the recovery warning.
            if (good != cut)
                QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
            {
                auto box = KeyValueBox::open(dir(), "cut", noSync);
                QCOMPARE(stateOf(*box), expected);
                QCOMPARE(box->fileSize(), good);
                // Recovery shortens the file on disk, not just the size the box tracks.
                QCOMPARE(QFileInfo(data("cut")).size(), good);
                // A put after recovery must append at the shortened end, so the reopened box sees
                // the recovered state plus this key.
                box->put("after", cut);
            }
            auto box = KeyValueBox::open(dir(), "cut", noSync);
            State after = expected;
            after.insert("after", cut);
            QCOMPARE(stateOf(*box), after);
        }
    }

    void flippedBitDropsOnlyLastFrame()
    {
        const History h = buildHistory();
        // h.ends[48] is where the last frame, frame 49, starts.
        const qint64 lastStart = h.ends[48];
        // Every bit of the last frame is flipped in turn, including length and CRC bits. Each flip
        // must leave the state after frame 48 and a file cut back to that frame's end.
        for (qint64 bit = lastStart * 8; bit < h.bytes.size() * 8; ++bit) {
            QByteArray bytes = h.bytes;
            bytes[bit / 8] = char(bytes[bit / 8] ^ (1 << (bit % 8)));
            QVERIFY(writeFile(data("flip"), bytes));
            QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
            auto box = KeyValueBox::open(dir(), "flip");
            QCOMPARE(stateOf(*box), h.states[48]);
            QCOMPARE(box->fileSize(), lastStart);
        }
    }

    void validChecksumWithBadContentFailsOpening_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        // Both rows carry a correct length and CRC, so only the content parser can object.
        QTest::newRow("unknown type")
            << frameAround(QByteArray::fromHex("0101"
                                               "6b"
                                               "07"))
            << "Cannot read, unknown typeId: 7. Did you forget to register an adapter?";
        QTest::newRow("key kind 2") << frameAround(QByteArray::fromHex("0201"
                                                                       "6b"
                                                                       "00"))
                                    << "Unsupported key type. Frame might be corrupted.";
    }
    void validChecksumWithBadContentFailsOpening()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        const QVariant v(QStringLiteral("x"));
        // A good frame comes first. A checksum-valid frame that does not parse must fail the open,
        // not be cut off as a torn tail.
        const QByteArray file = FrameCodec::encodeFrame(FrameCodec::textKey("ok"), &v) + frame;
        QDir().mkpath(dir());
        QVERIFY(writeFile(data(), file));
        try {
            KeyValueBox::open(dir(), "auth");
            QFAIL("no error");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(readFile(data()), file); // left untouched
        // The lock went with the failed attempt.
        QVERIFY(writeFile(data(), {}));
        QVERIFY(KeyValueBox::open(dir(), "auth"));
    }

    void keysListsOnlyKeysThatCanBeRead()
    {
        // Text keys whose bytes are not UTF-8 cannot be named by any text: listing them
        // (as U+FFFD, twice here) would hand out keys that get() does not find.
        QDir().mkpath(dir());
        // Builds a frame whose text key is raw bytes, bypassing textKey, with a one-byte boolean
        // value.
        const auto frame = [](const QByteArray &keyBytes, char value) {
            return frameAround(char(FrameCodec::TextKey) + QByteArray(1, char(keyBytes.size())) +
                               keyBytes + char(FrameCodec::Boolean) + value);
        };
        QVERIFY(writeFile(data(), frame("\xd5", 1) + frame("\xff", 0) + frame("", 1) +
                                      frame("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", 1) +
                                      frame("\xc0\xaf", 0)));
        auto box = KeyValueBox::open(dir(), "auth");
        // All five frames load as entries, yet keys() below lists only two of them: the empty key
        // and the one that reads back as text.
        QCOMPARE(box->size(), 5);
        QStringList keys = box->keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{QString(), QStringLiteral("ключ")}));
        for (const QString &key : keys) {
            QVERIFY(box->get(key));
            QVERIFY(box->contains(key));
        }
    }

    void leftoverCompactionFile()
    {
        QDir().mkpath(dir());
        const QString compact = dir() + "/auth.kvs.compact";
        const QVariant a(QStringLiteral("A")), b(QStringLiteral("B"));
        const QByteArray frameA = FrameCodec::encodeFrame(FrameCodec::textKey("k"), &a);
        const QByteArray frameB = FrameCodec::encodeFrame(FrameCodec::textKey("k"), &b);

        // Data file present: the compaction never finished, the data file wins.
        QVERIFY(writeFile(data(), frameA));
        QVERIFY(writeFile(compact, frameB));
        {
            // The data file's value wins, and the leftover .compact file is deleted during open.
            auto box = KeyValueBox::open(dir(), "auth");
            QCOMPARE(box->get("k"), a);
            QVERIFY(!QFile::exists(compact));
        }
        // Only the compaction file: it becomes the data file.
        QVERIFY(QFile::remove(data()));
        QVERIFY(writeFile(compact, frameB));
        // The warning is expected only when the .compact file stands in for a missing data file.
        QTest::ignoreMessage(QtWarningMsg, "Restoring compacted file.");
        {
            auto box = KeyValueBox::open(dir(), "auth");
            QCOMPARE(box->get("k"), b);
            QVERIFY(!QFile::exists(compact));
            QCOMPARE(readFile(data()), frameB);
        }
        // Neither: an empty data file is made.
        QVERIFY(QFile::remove(data()));
        auto box = KeyValueBox::open(dir(), "auth");
        // With neither file present, open creates an empty data file.
        QVERIFY(QFile::exists(data()));
        QCOMPARE(box->size(), 0);
    }

    void secondOpenerIsLockedOut()
    {
        auto first = KeyValueBox::open(dir(), "auth");
        first->put("k", "v");
        try {
            // Even within one process, a second open of the same store is refused while the first
            // box is alive.
            KeyValueBox::open(dir(), "auth");
            QFAIL("second open succeeded");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), QStringLiteral("The store \"auth\" in %1 is in use by another "
                                                 "Karvo process.")
                                      .arg(QDir(dir()).absolutePath()));
        }
        QVERIFY(KeyValueBox::open(dir(), "cache")); // other stores are independent
        QCOMPARE(first->get("k"), QVariant("v"));   // the failed opener touched nothing
        first.reset();
        // Releasing the first box frees the lock, and the value it wrote is read back.
        QCOMPARE(KeyValueBox::open(dir(), "auth")->get("k"), QVariant("v"));
    }

    void filesArePrivate()
    {
        const QString nested = _tmp->path() + "/a/b/karvo";
        // open creates all missing directories on the path; the innermost gets 0700, and the data
        // and lock files get 0600.
        auto box = KeyValueBox::open(nested, "auth");
        box->put("k", "v");
        QCOMPARE(fileMode(nested), 0700);
        QCOMPARE(fileMode(nested + "/auth.kvs"), 0600);
        QCOMPARE(fileMode(nested + "/auth.lock"), 0600);
        box.reset();

        // Store files of ours with wider rights are tightened; an existing directory keeps
        // its mode (it may be one the user shares on purpose) and draws a warning.
        QVERIFY(QFile::setPermissions(nested, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        QVERIFY(QFile::setPermissions(nested + "/auth.kvs", QFileDevice::ReadOwner |
                                                                QFileDevice::WriteOwner |
                                                                QFileDevice::ReadOther));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("can be read or written by other users"));
        // Reopening tightens the data file back to 0600 and warns about the directory, leaving its
        // 0755 mode in place.
        box = KeyValueBox::open(nested, "auth");
        QCOMPARE(fileMode(nested), 0755);
        QCOMPARE(fileMode(nested + "/auth.kvs"), 0600);
    }

    void unusableDirectoryFails()
    {
        QVERIFY(writeFile(_tmp->path() + "/plain", "x"));
        // A path that is a regular file, an empty path and a name containing a path separator each
        // fail with StoreError.
        QVERIFY_THROWS_EXCEPTION(StoreError, KeyValueBox::open(_tmp->path() + "/plain", "auth"));
        QVERIFY_THROWS_EXCEPTION(StoreError, KeyValueBox::open(QString(), "auth"));
        QVERIFY_THROWS_EXCEPTION(StoreError, KeyValueBox::open(dir(), "../auth"));
    }

    void clearCutsToNothing()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        box->putAll({{"a", "1"}, {"b", QVariantMap{{"x", true}}}});
        // clear empties the file at once, without waiting for the compaction thresholds.
        box->clear();
        QCOMPARE(box->size(), 0);
        QCOMPARE(QFileInfo(data()).size(), 0);
        // Later puts append to the emptied file.
        box->put("c", "3");
        box.reset();
        box = KeyValueBox::open(dir(), "auth");
        QCOMPARE(stateOf(*box), (State{{"c", "3"}}));
    }

    // A write the file system refuses (here: beyond the file size limit) is cut off again
    // and changes nothing.
    void failedAppendLeavesStoreIntact()
    {
        auto box = KeyValueBox::open(dir(), "auth");
        box->put("token", QStringLiteral("old"));
        const QByteArray before = readFile(data());

        // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it
        // makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tight = old;
        // Ten bytes past the current end is less than one frame (the "token" frame alone takes 23
        // bytes), so the batch's first frame is only partly written before the write fails.
        tight.rlim_cur = rlim_t(before.size() + 10); // room for part of the next frame
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        bool threw = false;
        try {
            box->putAll({{"token", QStringLiteral("new")}, {"other", QString(100, QChar('x'))}});
        } catch (const StoreError &) {
            threw = true;
        }
        // The limit and the handler are restored before any assertion, because a failing QCOMPARE
        // returns early and would leave them in force for later tests.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(threw);
        // The whole batch is dropped: neither key changed in memory, no stale frame was counted
        // and the file bytes match those from before.
        QCOMPARE(box->get("token"), QVariant("old"));
        QVERIFY(!box->contains("other"));
        QCOMPARE(box->staleCount(), 0);
        QCOMPARE(readFile(data()), before);
        // This put must land at the old end of the file, so the reopen below finds a clean file.
        box->put("token", QStringLiteral("newer"));
        box.reset();
        box = KeyValueBox::open(dir(), "auth"); // no recovery message expected
        QCOMPARE(stateOf(*box), (State{{"token", "newer"}}));
    }
};

QTEST_GUILESS_MAIN(TestKeyValueBox)
#include "test_key_value_box.moc"

// Store hot paths: opening a file of 10,000 frames, and puts with and without the sync.
#include "services/store/key_value_box.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace karvo;

namespace {

// 10,000 frames: 9,000 keys, then 1,000 of them written again (stale ÷ live stays below
// the compaction ratio), with values of the sizes the app stores.
QString makeStore(QTemporaryDir &tmp)
{
    const QString dir = tmp.path() + QStringLiteral("/store");
    auto box = KeyValueBox::open(dir, QStringLiteral("bench"), {.sync = false});
    QList<std::pair<QString, QVariant>> batch;
    for (int i = 0; i < 10000; ++i) {
        const int k = i < 9000 ? i : i - 9000;
        const QString key = QStringLiteral("key_%1").arg(k);
        if (k % 10 == 0)
            batch.append({key, QVariantMap{{QStringLiteral("id"), QStringLiteral("u-%1").arg(i)},
                                           {QStringLiteral("is_admin"), false},
                                           {QStringLiteral("telegram_chat_id"), qint64(i)}}});
        else
            batch.append({key, QStringLiteral("value number %1").arg(i)});
    }
    box->putAll(batch);
    return dir;
}

void BM_Open10kFrames(benchmark::State &state)
{
    QTemporaryDir tmp;
    const QString dir = makeStore(tmp);
    for (auto _ : state) {
        auto box = KeyValueBox::open(dir, QStringLiteral("bench"));
        benchmark::DoNotOptimize(box->size());
        state.PauseTiming(); // closing is not part of opening
        box.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = 10000;
}
BENCHMARK(BM_Open10kFrames)->Unit(benchmark::kMillisecond);

void BM_1000Puts(benchmark::State &state)
{
    const bool sync = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir tmp;
        const QString dir = makeStore(tmp);
        auto box = KeyValueBox::open(dir, QStringLiteral("bench"), {.sync = sync});
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            box->put(QStringLiteral("new_%1").arg(i), QStringLiteral("token-%1").arg(i));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_1000Puts)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("sync")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();

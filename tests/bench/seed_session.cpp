// For the start-up benchmark: writes a stored session (a token and its cached account) into
// a data directory, as a run that signed in leaves it. Usage: seed_session DATA_DIR
#include "models/user.h"
#include "services/store/storage_service.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>
#include <QCoroTask>

#include <cstdio>

namespace {

QCoro::Task<void> seed(QString dir, int *status)
{
    try {
        karvo::StorageService storage(dir, nullptr);
        co_await storage.init();
        co_await storage.saveToken(QStringLiteral("bench-token"));
        const QJsonObject user{{"id", "u1"},
                               {"email", "bench@users.karvo.invalid"},
                               {"auth_provider", "credentials"},
                               {"is_admin", false},
                               {"created_at", "2025-03-01T09:00:00.000Z"},
                               {"updated_at", "2025-03-01T09:00:00.000Z"}};
        co_await storage.saveUser(karvo::User::fromJson(user).toOrderedJson());
        *status = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "seed_session: %s\n", e.what());
    }
    QCoreApplication::exit(*status);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_session DATA_DIR\n");
        return 2;
    }
    int status = 1;
    QTimer::singleShot(0, &app, [&] { seed(QString::fromLocal8Bit(argv[1]), &status); });
    return app.exec();
}

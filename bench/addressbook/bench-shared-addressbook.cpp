// Times the shared address book (ServerContactStore on PostgreSQL) on 10,000
// generated contacts, in paired alternating rounds:
// - the listing, from the request to the answer on the owner's thread,
//   against the SQLite file store listing the same contacts (loopback;
//   target within 2x) and against libpq alone reading the contacts as rows of
//   a plain SELECT (target on the office link: 0.5 s);
// - a change made through one store until another store on the same server
//   says contactsChanged (target under 1 s).
//
// Usage: bench-shared-addressbook [--uri URI] [ROUNDS | --once]   (default 11 rounds)
// Without --uri it starts a PostgreSQL cluster of its own on loopback
// (tests/common/PrivatePostgres) and compares with the file store too; with
// --uri it uses that server (bench/addressbook/shared-link.sh gives the one
// across the office link), whose table anagrafica it empties and fills;
// --once then only lists what the server holds, once.

#include "FileContactStore.h"
#include "PrivatePostgres.h"
#include "ServerContactStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace kestrel;

namespace {

constexpr int Contacts = 10000;

// The contacts bench-addressbook lists too.
ContactRow contact(int i)
{
    return ContactRow{u"+39 02 %1"_s.arg(1000000 + i),
                      (i % 2 ? u"cliente %1"_s : u"Fornitore %1"_s).arg((i * 7919) % Contacts),
                      QString::number(1 + i % 20)};
}

bool fillFile(const QString& path)
{
    if (!QFile::copy(QString::fromUtf8(KESTREL_SHIPPED_RUBRICA), path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery insert(db);
        ok = ok && insert.prepare(u"INSERT INTO anagrafica VALUES (?, ?, ?)"_s);
        for (int i = 0; ok && i < Contacts; ++i) {
            const ContactRow row = contact(i);
            insert.bindValue(0, row.number);
            insert.bindValue(1, row.description);
            insert.bindValue(2, row.group);
            ok = insert.exec();
        }
        insert.finish();
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"fill"_s);
    return ok;
}

// A connection of libpq's own: the server's table filled in one statement
// (one round trip, whatever the link), and the floor of a listing.
class Raw
{
public:
    explicit Raw(const QString& uri) : m_pg(PQconnectdb(uri.toUtf8().constData())) {}
    ~Raw() { PQfinish(m_pg); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    QString error() const { return QString::fromUtf8(PQerrorMessage(m_pg)).trimmed(); }
    bool connected() const { return PQstatus(m_pg) == CONNECTION_OK; }

    // Runs sql with text parameters; the rows it returned, or -1.
    int run(const char* sql, const QList<QByteArray>& values = {})
    {
        QList<const char*> pointers;
        for (const QByteArray& value : values)
            pointers.append(value.constData());
        PGresult* result =
            PQexecParams(m_pg, sql, int(pointers.size()), nullptr, pointers.constData(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const int rows = status == PGRES_TUPLES_OK ? PQntuples(result) : status == PGRES_COMMAND_OK ? 0 : -1;
        PQclear(result);
        return rows;
    }

    // The table emptied and filled with the generated contacts: three text
    // arrays unnested into one INSERT.
    bool fill()
    {
        QByteArray numbers = "{", names = "{", groups = "{";
        const auto add = [](QByteArray& array, const QString& text) {
            if (array.size() > 1)
                array += ',';
            QByteArray value = text.toUtf8();
            value.replace('\\', "\\\\").replace('"', "\\\"");
            array += '"' + value + '"';
        };
        for (int i = 0; i < Contacts; ++i) {
            const ContactRow row = contact(i);
            add(numbers, row.number);
            add(names, row.description);
            add(groups, row.group);
        }
        numbers += '}';
        names += '}';
        groups += '}';
        return run("TRUNCATE anagrafica") == 0 &&
               run("INSERT INTO anagrafica (fax, nome, gruppo) "
                   "SELECT * FROM unnest($1::text[], $2::text[], $3::text[])",
                   {numbers, names, groups}) == 0;
    }

private:
    PGconn* m_pg;
};

// Waits for store's contactsChanged, at most 30 s; false when it did not come.
bool waitForChange(ContactStore& store)
{
    QEventLoop loop;
    bool came = false;
    const auto connection = QObject::connect(&store, &ContactStore::contactsChanged, &loop, [&] {
        came = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return came;
}

// Lists through store; the milliseconds until the answer, or -1 when it was
// not the 10,000 contacts.
double timedListing(ContactStore& store)
{
    QEventLoop loop;
    qsizetype count = -1;
    int ticket = 0;
    const auto connection = QObject::connect(&store, &ContactStore::listed, &loop,
                                             [&](int answered, const Expected<QList<ContactRow>>& rows) {
                                                 if (answered != ticket)
                                                     return;
                                                 count = rows ? rows->size() : -1;
                                                 loop.quit();
                                             });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    ticket = store.list();
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return count == Contacts ? ms : -1;
}

struct Figures
{
    QList<double> values;
    double median() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        return n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
    }
    double lowest() const { return *std::min_element(values.begin(), values.end()); }
    double highest() const { return *std::max_element(values.begin(), values.end()); }
};

void printRatio(const char* what, const Figures& ours, const Figures& theirs, const char* target)
{
    Figures ratios;
    for (qsizetype i = 0; i < ours.values.size(); ++i)
        ratios.values.append(ours.values.at(i) / theirs.values.at(i));
    std::printf("%-44s %8.1f %8.1f %6.2f  %4.2f..%-4.2f  %s\n", what, ours.median(), theirs.median(),
                ratios.median(), ratios.lowest(), ratios.highest(), target);
}

int fail(const char* what)
{
    std::fprintf(stderr, "bench-shared-addressbook: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QString uri;
    if (arguments.size() >= 2 && arguments.first() == "--uri"_L1) {
        uri = arguments.at(1);
        arguments.remove(0, 2);
    }
    const int rounds = arguments.isEmpty() ? 11 : std::max(1, arguments.first().toInt());
    const bool loopback = uri.isEmpty();
    if (!loopback && arguments.value(0) == "--once"_L1) {
        // A desk's store connecting and listing once, nothing else (the
        // link's bytes of it are counted by shared-link.sh).
        ServerContactStore store(uri);
        return timedListing(store) < 0 ? fail("the server store did not list the 10,000 contacts") : 0;
    }

    PrivatePostgres cluster;
    if (loopback) {
        // Over TCP every role needs its password.
        QString why;
        if (!cluster.create(&why) ||
            (cluster.sql(u"postgres"_s, u"ALTER ROLE admin PASSWORD 'bench'"_s, &why), !why.isEmpty())) {
            std::fprintf(stderr, "bench-shared-addressbook: %s\n", qPrintable(why));
            return 1;
        }
        uri = u"postgresql://admin:bench@127.0.0.1:%1/postgres"_s.arg(cluster.port());
    }

    // The store makes its table on its first connection; then it is filled.
    ServerContactStore server(uri);
    ServerContactStore other(uri);
    if (timedListing(server) == -1 && server.isReadOnly())
        return fail("the server cannot be reached");
    Raw raw(uri);
    if (!raw.connected() || !raw.fill())
        return fail(qPrintable(u"cannot fill the server's table: "_s + raw.error()));
    // The notices of the filling pass first.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    QTemporaryDir dir;
    const QString file = dir.filePath(u"rubrica.db"_s);
    if (loopback && !fillFile(file))
        return fail("cannot write the SQLite file");
    FileContactStore files(file);

    std::printf("%s; %d contacts; %d paired alternating rounds, medians in ms\n",
                loopback ? qPrintable(u"loopback, "_s + cluster.version()) : qPrintable(server.description()),
                Contacts, rounds);
    std::printf("%-44s %8s %8s %6s  %-10s\n", "", "ours", "theirs", "ratio", "spread");

    Figures listing, fileListing, rawListing, changed;
    const QByteArray select =
        "SELECT id, fax, nome, gruppo, version FROM anagrafica ORDER BY gruppo, nome, id";
    for (int round = 0; round < rounds; ++round) {
        const double ours = timedListing(server);
        if (ours < 0)
            return fail("the server store did not list the 10,000 contacts");
        listing.values.append(ours);
        if (loopback) {
            const double theirs = timedListing(files);
            if (theirs < 0)
                return fail("the file store did not list the 10,000 contacts");
            fileListing.values.append(theirs);
        }
        QElapsedTimer timer;
        timer.start();
        if (raw.run(select.constData()) != Contacts)
            return fail(qPrintable(u"libpq did not list the 10,000 contacts: "_s + raw.error()));
        rawListing.values.append(timer.nsecsElapsed() / 1e6);

        // One store adds a contact; the other hears of it.
        timer.restart();
        server.add(ContactRow{u"0612345"_s, u"Nuovo %1"_s.arg(round), u"1"_s});
        if (!waitForChange(other))
            return fail("the other store never said contactsChanged");
        changed.values.append(timer.nsecsElapsed() / 1e6);
        // Back to 10,000, its notice drained too.
        if (raw.run("DELETE FROM anagrafica WHERE fax = '0612345'") != 0 || !waitForChange(other))
            return fail("cannot remove the added contact");
    }
    if (loopback)
        printRatio("listing: server store / SQLite file store", listing, fileListing, "(target 2.00)");
    printRatio("listing: server store / libpq, a row each", listing, rawListing,
               loopback ? "" : "(target: store 500 ms)");
    std::printf("%-44s %8.1f  lowest %.1f, highest %.1f  (target under 1000 ms)\n",
                "a change to another store's contactsChanged", changed.median(), changed.lowest(),
                changed.highest());
    return 0;
}

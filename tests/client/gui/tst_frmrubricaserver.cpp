// Address books of two desks on one shared book, on a PostgreSQL server of
// the test's own: what one desk does, the other's open list shows; the
// server going away and coming back under an open list, or before the
// program starts.

#include "AddressBookGrid.h"
#include "ClientTexts.h"
#include "FrmAggiungi.h"
#include "FrmRubrica.h"
#include "GridRows.h"
#include "PrivatePostgres.h"
#include "ScriptedMessageBox.h"
#include "ServerContactStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace kestrel;

namespace {

constexpr int Generous = 30000;
const auto Password = u"Desk p'w%1"_s;

// One desk: its store on the server, its address book open.
struct Desk
{
    explicit Desk(const QString& address)
        : store(address), book(FrmRubrica::Services{&store, nullptr, &box, {}}, destinations)
    {}

    ServerContactStore store;
    test::ScriptedMessageBox box;
    GridRows destinations;
    FrmRubrica book;

    void open()
    {
        book.showWindow();
        settle();
    }
    void settle() const
    {
        QTRY_VERIFY_WITH_TIMEOUT(!book.isWaiting() && !(book.editor() && book.editor()->isSaving()),
                                 Generous);
    }
    QStringList names() { return book.rows().column(AddressBookGrid::Description); }
    int rowOf(const QString& name) { return int(names().indexOf(name)) + 1; }
    // The editor's fields typed and saved.
    void save(const QString& number, const QString& name)
    {
        FrmAggiungi& editor = *book.editor();
        editor.txtNFax()->setText(number);
        editor.txtDesc()->setText(name);
        editor.cmdAddContactClick();
        settle();
    }
};

} // namespace

class TestFrmRubricaServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void deskFollowsTheOther_data();
    void deskFollowsTheOther();
    void serverAwayAndBack_data();
    void serverAwayAndBack();
    void sqlDialogMasksThePassword();

private:
    QString address(const QString& database = u"office"_s) const
    {
        return u"postgresql://creator:"_s + QString::fromLatin1(QUrl::toPercentEncoding(Password)) +
               u"@127.0.0.1:"_s + QString::number(m_server.port()) + u'/' + database + u"?sslmode=disable"_s;
    }
    void psql(const QString& statement)
    {
        QString why;
        m_server.sql(u"office"_s, statement, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    PrivatePostgres m_server;
    QTemporaryDir m_data;
};

void TestFrmRubricaServer::initTestCase()
{
    QString why;
    if (PrivatePostgres::binDir(&why).isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY2(m_server.create(&why), qPrintable(why));
    m_server.sql(u"postgres"_s,
                 u"CREATE ROLE creator LOGIN PASSWORD '%1'"_s.arg(QString(Password).replace(u"'"_s, u"''"_s)),
                 &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    m_server.sql(u"postgres"_s, u"CREATE DATABASE office OWNER creator"_s, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The copies of the listings go to a data folder of the test's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    Desk first(address());
    first.open(); // the table is made
}

// Every case starts from one contact, Alfa.
void TestFrmRubricaServer::init()
{
    psql(u"DELETE FROM anagrafica"_s);
    psql(u"INSERT INTO anagrafica (fax, nome, gruppo) VALUES ('0611', 'Alfa', '1')"_s);
}

void TestFrmRubricaServer::deskFollowsTheOther_data()
{
    QTest::addColumn<QString>("action");     // of desk one
    QTest::addColumn<QStringList>("listed"); // by desk two, after it
    QTest::newRow("add") << u"add"_s << QStringList{u"Alfa"_s, u"Beta"_s};
    QTest::newRow("edit") << u"edit"_s << QStringList{u"Alfa Srl"_s};
    QTest::newRow("delete") << u"delete"_s << QStringList();
    // Desk two's editor holds Alfa as listed before desk one's edit: its
    // save is refused, its list shows the contact as it is now, and desk
    // one's edit stays.
    QTest::newRow("edit over another desk's edit") << u"conflict"_s << QStringList{u"Alfa Srl"_s};
}

void TestFrmRubricaServer::deskFollowsTheOther()
{
    QFETCH(QString, action);
    QFETCH(QStringList, listed);
    Desk one(address());
    Desk two(address());
    one.open();
    two.open();
    QCOMPARE(two.names(), QStringList{u"Alfa"_s});
    if (action == "conflict"_L1)
        two.book.gridClick(two.rowOf(u"Alfa"_s), AddressBookGrid::Edit);

    if (action == "add"_L1) {
        one.book.cmdNewContactClick();
        one.save(u"0622"_s, u"Beta"_s);
    } else if (action == "delete"_L1) {
        one.box.setNextAnswers({MsgAnswer::Yes});
        one.book.gridDelete(one.rowOf(u"Alfa"_s));
        one.settle();
    } else {
        one.book.gridClick(one.rowOf(u"Alfa"_s), AddressBookGrid::Edit);
        one.save(u"0611"_s, u"Alfa Srl"_s);
    }
    // Nothing but the question before a deletion.
    QCOMPARE(one.box.shown().size(), action == "delete"_L1 ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(two.names(), listed, Generous);

    if (action == "conflict"_L1) {
        QVERIFY(two.book.editor()->isVisible());
        two.save(u"0611"_s, u"Alfa Spa"_s);
        QCOMPARE(two.box.texts(), QStringList{texts::book::contactChanged(u"Alfa"_s, u"0611"_s)});
        two.settle();
        QCOMPARE(two.names(), listed);
        QString why;
        QCOMPARE(m_server.sql(u"office"_s, u"SELECT nome FROM anagrafica"_s, &why).count(u"Alfa Srl"_s), 1);
    } else {
        QVERIFY2(two.box.shown().isEmpty(), qPrintable(two.box.texts().join(u'\n')));
    }
}

void TestFrmRubricaServer::serverAwayAndBack_data()
{
    QTest::addColumn<bool>("startedAway");
    QTest::newRow("under an open list") << false;
    // The program starts while the server is away: the listing an earlier
    // run read.
    QTest::newRow("before the program starts") << true;
}

void TestFrmRubricaServer::serverAwayAndBack()
{
    QFETCH(bool, startedAway);
    namespace book = texts::sharedbook;
    std::unique_ptr<Desk> desk;
    if (startedAway) {
        {
            Desk earlier(address());
            earlier.open();
        }
        m_server.stop();
        desk = std::make_unique<Desk>(address());
        desk->open();
    } else {
        desk = std::make_unique<Desk>(address());
        desk->open();
        QVERIFY(desk->book.cmdNewContact()->isEnabled());
        desk->book.gridClick(desk->rowOf(u"Alfa"_s), AddressBookGrid::Select);
        m_server.stop();
    }
    QTRY_COMPARE_WITH_TIMEOUT(desk->box.texts(), QStringList{book::ShowingLastRead}, Generous);
    QCOMPARE(desk->names(), QStringList{u"Alfa"_s});
    QVERIFY(!desk->book.cmdNewContact()->isEnabled());
    if (!startedAway) // turned read-only as it was
        QCOMPARE(desk->book.rows().text(1, AddressBookGrid::Select), texts::book::Marked);

    QString why;
    QVERIFY2(m_server.start(&why), qPrintable(why));
    // Changed while this desk was away.
    psql(u"INSERT INTO anagrafica (fax, nome, gruppo) VALUES ('0622', 'Beta', '1')"_s);
    QTRY_COMPARE_WITH_TIMEOUT(desk->box.texts(), (QStringList{book::ShowingLastRead, book::BackReachable}),
                              Generous);
    QTRY_COMPARE_WITH_TIMEOUT(desk->names(), (QStringList{u"Alfa"_s, u"Beta"_s}), Generous);
    QVERIFY(desk->book.cmdNewContact()->isEnabled());
    QCOMPARE(desk->box.texts().size(), 2);
}

// A listing that fails shows the SQL error dialog: its connection text has
// the password masked.
void TestFrmRubricaServer::sqlDialogMasksThePassword()
{
    Desk desk(address(u"nowhere"_s));
    desk.open();
    QVERIFY(!desk.box.shown().isEmpty());
    // No listing to show: the dialog, not the notice of the last listing.
    QVERIFY(!desk.box.texts().contains(texts::sharedbook::ShowingLastRead));
    const QString text = desk.box.texts().first();
    QCOMPARE(desk.box.shown().first().title, texts::book::SqlErrorTitle);
    QVERIFY2(text.contains(u"postgresql://creator:***@127.0.0.1:"_s), qPrintable(text));
    QVERIFY2(!text.contains(Password) &&
                 !text.contains(QString::fromLatin1(QUrl::toPercentEncoding(Password))),
             qPrintable(text));
}

QTEST_MAIN(TestFrmRubricaServer)
#include "tst_frmrubricaserver.moc"

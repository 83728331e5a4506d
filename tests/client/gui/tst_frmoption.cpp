#include "FrmOption.h"

#include "ClientTexts.h"
#include "OpenContactStore.h"
#include "OptionsController.h"
#include "ScriptedFileChooser.h"
#include "ScriptedMessageBox.h"
#include "TestFiles.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kestrel;
using namespace Qt::StringLiterals;
namespace files = kestrel::testfiles;

namespace {

const QByteArray Complete = "[MAIN]\nIP=10.0.0.1\nMAIL=fax@example.org\nCHOP=1\nCOVER=/srv/copertina.pdf\n";

// The window over a settings file of its own, opened modeless.
struct Fixture
{
    explicit Fixture(const QByteArray& ini = {}, const QString& folder = {})
        : store(folder.isEmpty() ? dir.path() : folder), options(store), window(options, box, chooser),
          hide(&window, &FrmOption::sendWindowHideRequested),
          show(&window, &FrmOption::sendWindowShowRequested),
          reload(&window, &FrmOption::sendWindowReloadRequested)
    {
        if (!ini.isEmpty())
            files::write(store.settingsPath(), ini);
        window.showModeless();
    }

    template <typename T = QWidget> T* child(const QString& name) { return window.findChild<T*>(name); }
    // Empties the field and types into it, as the user does.
    void type(const QString& field, const QString& text)
    {
        if (auto* dials = child<QComboBox>(field))
            dials->clearEditText();
        else
            child<QLineEdit>(field)->clear();
        QTest::keyClicks(child(field), text);
    }
    void click(const QString& button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    QTemporaryDir dir;
    SettingsStore store;
    OptionsController options;
    test::ScriptedMessageBox box;
    test::ScriptedFileChooser chooser;
    FrmOption window;
    QSignalSpy hide, show, reload;
};

} // namespace

class TestFrmOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartShowsTheDefaults()
    {
        Fixture f;
        const OptionFields fields = f.window.fields();
        QCOMPARE(
            (QStringList{fields.text(settings::Ip), fields.text(settings::User), fields.text(settings::Pass),
                         fields.text(settings::Mail), fields.text(settings::Prefix),
                         fields.text(settings::MaxDials), fields.text(settings::Cover)}),
            (QStringList{u"none"_s, u"test"_s, u"brio"_s, u"none"_s, u"none"_s, u"3"_s, u"none"_s}));
        QCOMPARE(fields.flag(settings::Debug), false);
        QCOMPARE(fields.flag(settings::Chop), true);
        QCOMPARE(f.hide.count(), 1);
        QCOMPARE(f.child<QComboBox>(u"cmbMaxDials"_s)->count(), 15);
        QCOMPARE(f.child<QComboBox>(u"cmbMaxDials"_s)->itemText(14), u"15"_s);
        QCOMPARE(f.child<QLineEdit>(u"txtPassword"_s)->displayText(), u"****"_s);
    }

    // Every key the window writes has its field there, of the kind the key
    // needs: a key added to the table without one would never be saved.
    void everyKeyHasItsField()
    {
        Fixture f;
        for (const settings::Key& key : settings::keys()) {
            if (key.field.isEmpty())
                continue;
            QWidget* field = f.window.findChild<QWidget*>(key.field);
            QVERIFY2(field, qPrintable(key.name));
            const bool flag = qobject_cast<QCheckBox*>(field);
            const bool text = qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                              qobject_cast<QSpinBox*>(field);
            QVERIFY2(key.kind == settings::Kind::Flag ? flag : text, qPrintable(key.name));
        }
    }

    // The send options' defaults: shown from the file, typed, stored.
    void sendOptionDefaults()
    {
        Fixture f(Complete + "KILLAFTER=12\nMAXTRIES=0\n");
        auto* kill = f.child<QSpinBox>(u"spinKillAfter"_s);
        auto* tries = f.child<QSpinBox>(u"spinTries"_s);
        QCOMPARE(kill->value(), 12);
        QCOMPARE(tries->text(), texts::sendoptions::ServerDefault);
        QCOMPARE(f.child<QCheckBox>(u"chkStandard"_s)->isChecked(), false);
        tries->setFocus();
        QTest::keyClick(tries, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(tries, u"5"_s);
        QTest::mouseClick(f.child<QCheckBox>(u"chkStandard"_s), Qt::LeftButton, {}, QPoint(8, 8));
        f.click(u"cmdSalva"_s);
        const QByteArray written = files::read(f.store.settingsPath());
        for (const char* line : {"\nKILLAFTER=12\n", "\nMAXTRIES=5\n", "\nSTANDARD=1\n"})
            QVERIFY2(written.contains(line), written.constData());
    }

    void save_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("address still none") << QByteArray() << u"txtMail"_s << u"a@b"_s << false << true;
        QTest::newRow("new address") << Complete << u"txtIP"_s << u"10.0.0.2"_s << true << false;
        QTest::newRow("only a new password")
            << Complete << u"txtPassword"_s << u"segreto"_s << false << false;
        QTest::newRow("chop switched off") << Complete << u"ChkChop"_s << QString() << true << false;
        QTest::newRow("emptied address is not none") << Complete << u"txtIP"_s << QString() << true << false;
        QTest::newRow("dial attempts typed") << Complete << u"cmbMaxDials"_s << u"7"_s << false << false;
    }
    // Every field is stored as the window shows it, whatever follows.
    void save()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, reload);
        QFETCH(bool, staysOpen);
        Fixture f(ini);
        OptionFields expected = f.window.fields();
        if (auto* box = f.child<QCheckBox>(field)) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            expected.setFlag(settings::Chop, false);
        } else {
            f.type(field, typed);
            expected.setText(field == "txtMail"_L1       ? settings::Mail
                             : field == "txtIP"_L1       ? settings::Ip
                             : field == "txtPassword"_L1 ? settings::Pass
                                                         : settings::MaxDials,
                             typed);
        }
        QCOMPARE(f.window.fields(), expected);
        f.click(u"cmdSalva"_s);

        QCOMPARE(f.store.optionFields(), expected);
        QCOMPARE(f.reload.count(), reload ? 1 : 0);
        QCOMPARE(f.show.count(), 0);
        QCOMPARE(f.window.isVisible(), staysOpen);
        QCOMPARE(f.box.texts(), staysOpen ? QStringList{texts::IncompleteConfiguration} : QStringList{});
        if (staysOpen)
            QCOMPARE(f.box.shown().first().icon, MsgIcon::Information);
    }

    void cancelWritesNothing()
    {
        Fixture f;
        f.type(u"txtIP"_s, u"10.0.0.9"_s);
        f.click(u"cmdAnulla"_s);
        QVERIFY(!QFile::exists(f.store.settingsPath()));
        QCOMPARE(f.show.count(), 1);
        QVERIFY(!f.window.isVisible());
        f.window.showModeless();
        QCOMPARE(f.window.fields().text(settings::Ip), u"none"_s);
    }

    // Closing as if all was well would leave the user believing the
    // settings were stored.
    void unwritableSettingsAreReported()
    {
        QTemporaryDir dir;
        QVERIFY(files::write(dir.filePath(u"plain-file"_s), "x"));
        Fixture f({}, dir.filePath(u"plain-file/kestrel"_s));
        f.type(u"txtIP"_s, u"10.0.0.2"_s);
        f.type(u"txtMail"_s, u"a@b"_s);
        f.click(u"cmdSalva"_s);
        QCOMPARE(f.box.shown().size(), 1);
        QVERIFY(f.box.texts().first().startsWith(texts::SettingsNotSaved));
        QCOMPARE(f.box.shown().first().icon, MsgIcon::Critical);
        QVERIFY(f.window.isVisible());
        QCOMPARE(f.window.fields().text(settings::Ip), u"10.0.0.2"_s);
        QCOMPARE(f.reload.count(), 0);
    }

    void coverChooser()
    {
        Fixture f(Complete);
        f.chooser.setNextCancelled();
        f.chooser.setNextFileName(u"/home/anna/nuova copertina.ps"_s);
        f.click(u"cmdSfoglia"_s);
        QCOMPARE(f.window.fields().text(settings::Cover), u"/srv/copertina.pdf"_s);
        f.click(u"cmdSfoglia"_s);
        QCOMPARE(f.window.fields().text(settings::Cover), u"/home/anna/nuova copertina.ps"_s);
        QCOMPARE(f.chooser.filters(), QStringList(2, texts::DocumentFilter));
    }

    // Fields are named after their label, which a screen reader finds
    // related to them; buttons and check boxes after their caption.
    void accessibleNames()
    {
        Fixture f;
        const QList<std::pair<QString, QString>> labelled = {{u"txtIP"_s, texts::OptionIp},
                                                             {u"txtUtente"_s, texts::OptionUser},
                                                             {u"txtPassword"_s, texts::OptionPassword},
                                                             {u"txtMail"_s, texts::OptionMail},
                                                             {u"txtPrefisso"_s, texts::OptionPrefix},
                                                             {u"cmbMaxDials"_s, texts::OptionMaxDials},
                                                             {u"txtCopertina"_s, texts::OptionCover}};
        for (const auto& [name, label] : labelled) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(f.child(name));
            QCOMPARE(f.child(name)->accessibleName(), label);
            const auto related = field->relations(QAccessible::Label);
            QCOMPARE(related.size(), 1);
            QCOMPARE(related.first().first->text(QAccessible::Name), label);
        }
        const QList<std::pair<QString, QString>> captioned = {{u"cmdSfoglia"_s, texts::OptionBrowse},
                                                              {u"ChkDebug"_s, texts::OptionDebug},
                                                              {u"ChkChop"_s, texts::OptionChop},
                                                              {u"cmdSalva"_s, texts::OptionSave},
                                                              {u"cmdAnulla"_s, texts::OptionCancel}};
        for (const auto& [name, caption] : captioned)
            QCOMPARE(QAccessible::queryAccessibleInterface(f.child(name))->text(QAccessible::Name), caption);
    }

    // From the send window: modal, back once closed. A window open modeless
    // becomes modal with what the user typed.
    void opensModal()
    {
        Fixture f(Complete);
        f.type(u"txtIP"_s, u"10.0.0.7"_s);
        bool wasModal = false;
        QTimer::singleShot(0, &f.window, [&] {
            wasModal = QApplication::activeModalWidget() == &f.window &&
                       f.window.fields().text(settings::Ip) == "10.0.0.7"_L1;
            f.click(u"cmdAnulla"_s);
        });
        f.window.execModal();
        QVERIFY(wasModal);
        QVERIFY(!f.window.isVisible());
    }

    // Which address book is in use: the file, or the server's parts; its
    // password never shows, however the address gives it.
    void showsTheStoreInUse_data()
    {
        namespace book = texts::sharedbook;
        QTest::addColumn<QString>("rubrica");
        QTest::addColumn<QString>("shown");
        QTest::newRow("file") << u"/home/a/rubrica.db"_s << book::fileInUse(u"/home/a/rubrica.db"_s);
        const QString desk = book::serverInUse(u"127.0.0.1"_s, u"1"_s, u"ufficio"_s, u"desk"_s);
        QTest::newRow("server, password in the address")
            << u"postgresql://desk:Se%20gret@127.0.0.1:1/ufficio?sslmode=disable"_s << desk;
        QTest::newRow("server, password as an option")
            << u"postgres://127.0.0.1:1/ufficio?user=desk&password=Se%20gret"_s << desk;
        QTest::newRow("server, parts left to libpq")
            << u"postgresql:///ufficio?password=Se%20gret"_s
            << book::serverInUse(book::DefaultPart, book::DefaultPart, u"ufficio"_s, book::DefaultPart);
        QTest::newRow("server address libpq cannot read")
            << u"postgresql://desk:Se%zzgret@127.0.0.1/ufficio"_s
            << u"postgresql://desk:***@127.0.0.1/ufficio"_s;
    }
    void showsTheStoreInUse()
    {
        QFETCH(QString, rubrica);
        QFETCH(QString, shown);
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const std::unique_ptr<ContactStore> store = openContactStore(rubrica);
        QTemporaryDir dir;
        SettingsStore settings(dir.path());
        OptionsController options(settings);
        test::ScriptedMessageBox box;
        test::ScriptedFileChooser chooser;
        FrmOption window(options, box, chooser, store.get());
        window.showModeless();
        auto* field = window.findChild<QLineEdit*>(u"txtRubrica"_s);
        QVERIFY(field);
        QCOMPARE(field->text(), shown);
        QVERIFY(!field->text().contains(u"gret"_s));
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->accessibleName(), texts::sharedbook::OptionStore);
        // Saving does not write it (RUBRICA is never written).
        QVERIFY(!window.fields().has(settings::Rubrica));
    }
};

QTEST_MAIN(TestFrmOption)
#include "tst_frmoption.moc"

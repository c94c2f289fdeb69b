// The scripts window's PHP encoding and its options: the archive of a source and its password rules, the
// outside encoder's run (with a stand-in encoder script of the fixtures), encode, refuse and restore against
// the stand-in server, and the options dialog with its lexicon, key map, Unicode and pass phrase.
#include "ScriptsProgram.h"
#include "SecretService.h"
#include "ShopServer.h"

#include "app/TFMain.h"
#include "exchange/ConnectParams.h"
#include "platform/editor/SyntaxEditor.h"
#include "platform/editor/SyntaxKeyMap.h"
#include "platform/editor/SyntaxManager.h"
#include "platform/os/Base64Lines.h"
#include "platform/os/SecretStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalLayer.h"
#include "platform/zip/ZipArchive.h"
#include "scripts/TFScripts.h"
#include "scripts/editor/ScriptArchive.h"
#include "scripts/editor/ScriptEncoder.h"
#include "scripts/options/ScriptOptions.h"
#include "scripts/options/TFScriptsOptions.h"
#include "shell/EditorFiles.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"
#include "shell/Md5Hex.h"
#include "shell/ProgramPaths.h"
#include "shell/ShopSettings.h"
#include "shell/TDMMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QStyle>
#include <QTableWidget>
#include <QtTest>

#include <Qsci/qscicommand.h>
#include <zip.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

namespace {

const QString kEncoder = QStringLiteral(KSHOP_FIXTURES_DIR "/encoder/php-encoder");
const QString kMarker = QStringLiteral("ionCube Loader");
// The Cyrillic word is there on purpose: it has different bytes in windows-1251 and in UTF-8, so a
// mix-up of the two shows in the comparisons.
const QString kSource = QStringLiteral("<?php\n// Каталог: the plain source.\n$rows = SqlQuery(__LINE__, 'x');\n");

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as a file without content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the whole array was accepted; the file is closed as f goes out of scope, so
    // the bytes are on disk when the caller goes on.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The site's files travel in the shop's code page while their Unicode box is off.
QByteArray inCodePage(const QString &text)
{
    QByteArray out;
    TextCodec("windows-1251").encode(text, &out);
    return out;
}

ShopSettings &settings()
{
    return MainServices::instance()->settings();
}

} // namespace

// The secret service and the program run for the whole class. init gives each test the same
// settings, files and a newly opened window, and cleanup closes that window and empties the queue
// of prepared answers. The first tests call the archive and encoder classes directly, the later
// ones go through the window's actions and compare the editor, the local row and the server's
// copy.
class TestScriptEncode : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void archiveAndItsPasswords_data();
    void archiveAndItsPasswords();
    void archiveRestoresOnlyItsEntry();
    void encoderRun_data();
    void encoderRun();
    void encoderArgumentsStayWhole();
    void encoderStopsWhenAsked();

    void encodeRefuseAndRestore();
    void failedEncoderSendsNothing();
    void optionsSaveResetAndCancel();
    void passPhraseKeptMaskedAndBounded();
    void withoutSecretServiceTheDefaultRuleApplies();
    void editorOptionsFallBack();
    void editorFilesOfAReadOnlyInstall();

private:
    void setEncoder(const QString &options);
    QString siteFile(const QString &path) const;

    // Stands before m_program, so that it is destroyed after the program that stores its pass
    // phrase there.
    SecretService m_secrets;
    ScriptsProgram m_program;
};

void TestScriptEncode::initTestCase()
{
    // Started before the program, which can then find the service from its first moment on.
    QVERIFY2(m_secrets.start(), qPrintable(m_secrets.error()));
    QVERIFY(m_program.start());
}

void TestScriptEncode::cleanupTestCase()
{
    // The options dialog is kept after it closes, which is what lets the tests read its result(),
    // so it has to be deleted here. Deleting a null pointer is harmless when no test opened it.
    delete FScriptsOptions;
}

void TestScriptEncode::init()
{
    QVERIFY(m_program.reset());
    // Writes a default-constructed set of options over whatever an earlier test saved.
    ScriptOptions().write(settings());
    setEncoder(QStringLiteral("--obfuscate linenos {INFILE} -o {OUTFILE}"));
    // The question before encoding is off by default here, so that encoding needs no prepared
    // answer. The test of that question turns it on itself.
    settings().WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodeWarn"), QStringLiteral("False"));
    // A pass phrase left over from another test would change the password of each archive made
    // here.
    SecretStore(ConnectParams::storageService()).remove(ScriptOptions::passPhraseKey(m_program.shopFolder()));
    QFile::remove(EditorFiles::customLexicon());
    QFile::remove(EditorFiles::customKeyMap());
    // Has to follow the two removals: it reads the editor files again, and with the user's files
    // gone it takes the shipped ones.
    ReloadEditorFiles();
    m_program.writeSiteFile(QStringLiteral("/catalog.php"), inCodePage(kSource));
    // Comes last, because the window has to find the settings, the editor files and the site's
    // file already in place.
    QVERIFY(m_program.openWindow());
}

void TestScriptEncode::cleanup()
{
    m_program.closeWindow();
    // Answers that were prepared but not used, and the record of boxes shown, would otherwise be
    // taken for those of the next test.
    ModalLayer::clearAnswers();
    ModalLayer::clearShown();
}

void TestScriptEncode::setEncoder(const QString &options)
{
    settings().WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodePath"), kEncoder);
    settings().WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodeOption"), options);
}

QString TestScriptEncode::siteFile(const QString &path) const
{
    // Reads what the server really holds and turns it back from the code page, so that it can be
    // compared with kSource directly.
    return TextCodec("windows-1251").decode(readFile(m_program.server().dataFolder() + QStringLiteral("/site") + path));
}

void TestScriptEncode::archiveAndItsPasswords_data()
{
    // A null string stands for no stored pass phrase, which is different from a stored one that
    // happens to equal the default.
    QTest::addColumn<QString>("madeUnder"); // the pass phrase stored when the archive was made; null: none
    QTest::addColumn<QString>("restoreUnder");
    QTest::addColumn<QByteArray>("password");
    const QString phrase = QStringLiteral("Тайна 7");
    QByteArray phraseBytes;
    QVERIFY(ScriptArchive::passBytes(phrase, "windows-1251", &phraseBytes));
    // Five Cyrillic letters, a blank and a digit make 7 bytes in windows-1251; in UTF-8 they would
    // be 12. The digest depends on these bytes, so the code page is part of the password rule.
    QCOMPARE(phraseBytes.size(), 7);
    QTest::newRow("none stored: the default itself") << QString() << QString() << QByteArray("DavuVozur");
    QTest::newRow("stored: the digest with the salt")
        << phrase << phrase << Md5Hex(phraseBytes + "TIDE_LOCK_ORCHARDS").toLatin1();
    // Whether a phrase is stored decides the rule, not its value: even a stored phrase equal to
    // the default goes through the digest.
    QTest::newRow("stored equal to the default: still the digest")
        << QStringLiteral("DavuVozur") << QStringLiteral("DavuVozur")
        << Md5Hex("DavuVozurTIDE_LOCK_ORCHARDS").toLatin1();
    // Restoring has to try more than the password of today. An archive made while nothing was
    // stored opens with the default only, although a phrase is stored by now.
    QTest::newRow("an older archive after a pass phrase was stored")
        << QString() << phrase << QByteArray("DavuVozur");
}

void TestScriptEncode::archiveAndItsPasswords()
{
    QFETCH(QString, madeUnder);
    QFETCH(QString, restoreUnder);
    QFETCH(QByteArray, password);
    // Turns the null string of the data rows into an empty optional, the form in which password
    // and restorePasswords are told that nothing is stored.
    const auto stored = [](const QString &p) { return p.isNull() ? std::nullopt : std::optional<QString>(p); };
    const QByteArray made = ScriptArchive::password(stored(madeUnder), QStringLiteral("DavuVozur"), "windows-1251");
    QCOMPARE(made, password);
    // A source long enough for many lines of Base64 even deflated.
    QByteArray source = kSource.toUtf8();
    // Adds 200 different numbers, such as 7919 and 15838. A repeated text would deflate to almost
    // nothing and leave too few lines to check their length.
    for (int i = 0; i < 200; ++i)
        source += QByteArray::number(i * 7919) + " ";
    QString original;
    QVERIFY(ScriptArchive::pack(QStringLiteral("catalog.php"), source, made, &original));

    const QStringList lines = original.split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 2);
    // Each line but the last has exactly 76 characters, and the lines are divided by the pair of
    // carriage return and line feed alone; a single one of them left inside a line would show
    // here.
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(!lines.at(i).contains(QLatin1Char('\n')) && !lines.at(i).contains(QLatin1Char('\r')));
        QVERIFY(i + 1 == lines.size() ? lines.at(i).size() <= 76 : lines.at(i).size() == 76);
    }
    QByteArray zip;
    QVERIFY(Base64Lines::decode(original, &zip));
    QVERIFY(ZipArchive::isAes256(zip, QStringLiteral("catalog.php")));
    // The entry's DOS time and date (the local header's bytes 10 to 13) are 0; made on DOS with the archive
    // attribute, deflated.
    QCOMPARE(zip.mid(10, 4), QByteArray(4, '\0'));
    {
        // Asks libzip directly, as an independent reader of what pack wrote. The 0 given with the
        // buffer leaves its memory with the byte array zip, which therefore has to live until the
        // archive is discarded.
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t *src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &ze);
        zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &ze);
        QVERIFY(za);
        QCOMPARE(zip_get_num_entries(za, 0), zip_int64_t(1));
        // Starts with a value that cannot pass the comparison, so the result has to come from the
        // archive.
        zip_uint8_t opsys = 0xff;
        zip_uint32_t attributes = 0;
        QCOMPARE(zip_file_get_external_attributes(za, 0, 0, &opsys, &attributes), 0);
        QCOMPARE(int(opsys), int(ZIP_OPSYS_DOS));
        QCOMPARE(attributes, zip_uint32_t(0x20));
        zip_stat_t st;
        zip_stat_init(&st);
        QCOMPARE(zip_stat_index(za, 0, 0, &st), 0);
        QCOMPARE(int(st.comp_method), int(ZIP_CM_DEFLATE));
        // The entry has to be smaller than the source even with what the encryption adds, which
        // proves that it was really compressed.
        QVERIFY(st.comp_size < st.size);
        // Closes the archive without writing anything and frees the source with it.
        zip_discard(za);
        zip_error_fini(&ze);
    }
    QByteArray data;
    // A wrong password has to fail; without this check an entry stored unencrypted would pass the
    // next one as well.
    QVERIFY(!ZipArchive::readEntry(zip, QStringLiteral("catalog.php"), &data, nullptr, nullptr, "wrong"));
    QVERIFY(ZipArchive::readEntry(zip, QStringLiteral("catalog.php"), &data, nullptr, nullptr, password));
    QCOMPARE(data, source);

    QByteArray restored;
    // Takes the archive's text, the name its entry must bear and the passwords to try, here made
    // from the phrase that is stored at the time of restoring.
    QVERIFY(ScriptArchive::restore(
        original, QStringLiteral("catalog.php"),
        ScriptArchive::restorePasswords(stored(restoreUnder), QStringLiteral("DavuVozur"), "windows-1251"), &restored));
    QCOMPARE(restored, source);
}

void TestScriptEncode::archiveRestoresOnlyItsEntry()
{
    QString original;
    QVERIFY(ScriptArchive::pack(QStringLiteral("catalog.php"), "<?php ?>", "DavuVozur", &original));
    // Holds a known value through the five refusals below; the last line then proves that none of
    // them touched the caller's buffer.
    QByteArray out = "kept";
    const QList<QByteArray> passwords{"DavuVozur"};
    QVERIFY(!ScriptArchive::restore(original, QStringLiteral("other.php"), passwords, &out));
    QVERIFY(!ScriptArchive::restore(QString(), QStringLiteral("catalog.php"), passwords, &out));
    QVERIFY(!ScriptArchive::restore(QStringLiteral("not base64 at all!"), QStringLiteral("catalog.php"), passwords, &out));
    QVERIFY(!ScriptArchive::restore(original, QStringLiteral("catalog.php"), {"another"}, &out));
    // More than the bound unpacks to nothing: the text comes from the server.
    QString bomb;
    // One byte more than the limit, and all bytes alike: the archive itself stays tiny while its
    // content is too large, so the bound has to apply to the unpacked size.
    QVERIFY(ScriptArchive::pack(QStringLiteral("catalog.php"), QByteArray(ScriptArchive::kUnpackLimit + 1, 'a'),
                                "DavuVozur", &bomb));
    QVERIFY(!ScriptArchive::restore(bomb, QStringLiteral("catalog.php"), passwords, &out));
    QCOMPARE(out, QByteArray("kept"));
}

void TestScriptEncode::encoderRun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("options");
    // oldOutput puts a result of an earlier run into the folder first. inputStays tells whether
    // the input file is still there afterwards: it is removed after a success and kept after a
    // failure.
    QTest::addColumn<bool>("oldOutput");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("inputStays");
    QTest::addColumn<QString>("error");
    const QString line = QStringLiteral(" {INFILE} -o {OUTFILE}");
    QTest::newRow("encodes") << kEncoder << QStringLiteral("--obfuscate linenos") + line << false << true << false
                             << QString();
    QTest::newRow("missing") << QStringLiteral("/nonexistent/encoder") << line << false << false << true
                             << QStringLiteral("cannot be started");
    QTest::newRow("writes nothing") << kEncoder << QStringLiteral("--write-nothing") + line << false << false << true
                                    << QStringLiteral("wrote no");
    // The old file looks like a good result, so a run that only checked for an output file would
    // take it. The exit code has to be respected and the old file has to be gone.
    QTest::newRow("fails, an old output lying there")
        << kEncoder << QStringLiteral("--fail") + line << true << false << true << QStringLiteral("code 3");
}

void TestScriptEncode::encoderRun()
{
    QFETCH(QString, program);
    QFETCH(QString, options);
    QFETCH(bool, oldOutput);
    QFETCH(bool, ok);
    QFETCH(bool, inputStays);
    QFETCH(QString, error);
    QTemporaryDir temp;
    // A temporary folder with a blank in its path stays one argument.
    const QString folder = temp.path() + QStringLiteral("/with blank/kshop encode");
    ScriptEncoder encoder(folder);
    if (oldOutput) {
        // Only this row makes the folder beforehand; in the others run has to create it itself.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(encoder.outFile(), "<?php /* ionCube Loader */ ?> an old output"));
    }
    QByteArray encoded;
    QCOMPARE(encoder.run(program, options, kSource.toUtf8(), &encoded), ok);
    // The row that succeeds expects an empty text, which every string contains, so it passes
    // whatever the message is.
    QVERIFY2(encoder.errorString().contains(error), qPrintable(encoder.errorString()));
    // The folder holds the plain source, so others must not be able to read it or write there.
    // This also applies to the row whose folder was made earlier by mkpath.
    QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(QFile::exists(encoder.inFile()), inputStays);
    if (ok) {
        QCOMPARE(encoded, QByteArray("<?php /* ionCube Loader */ ?>\n") + kSource.toUtf8());
        QVERIFY(!QFile::exists(encoder.outFile()));
    } else {
        QVERIFY(encoded.isEmpty());
        // Never the old output taken for the new.
        QVERIFY(!QFile::exists(encoder.outFile()));
    }
}

void TestScriptEncode::encoderArgumentsStayWhole()
{
    // The path has both a blank and quotes in it. It has to arrive as a single argument, so the
    // command line cannot be split after the paths have been put in.
    const QString in = QStringLiteral("/tmp/a b/\"q\"/KorvanTempEncodeIn.php");
    const QString out = QStringLiteral("/tmp/a b/KorvanTempEncodeOut.php");
    QCOMPARE(ScriptEncoder::arguments(QStringLiteral("--obfuscate linenos {INFILE} -o {OUTFILE}"), in, out),
             (QStringList{"--obfuscate", "linenos", in, "-o", out}));
    // Shell marks are plain text; a quoted part is one argument; a placeholder inside an argument is replaced.
    QCOMPARE(ScriptEncoder::arguments(QStringLiteral("\"x; rm -rf y\" --in={INFILE} `id` $(id)"), in, out),
             (QStringList{"x; rm -rf y", QStringLiteral("--in=") + in, "`id`", "$(id)"}));
    // The work folder is built below TEMP, blank included; the first 15 characters are exactly
    // "/tmp/some temp/". The variable is removed again so that the encoders of later tests use
    // their usual folder.
    qputenv("TEMP", "/tmp/some temp");
    QCOMPARE(ScriptEncoder::workFolder().left(15), QStringLiteral("/tmp/some temp/"));
    qunsetenv("TEMP");
}

void TestScriptEncode::encoderStopsWhenAsked()
{
    QTemporaryDir temp;
    ScriptEncoder encoder(temp.path() + QStringLiteral("/encode"));
    int polls = 0;
    // Called again and again during the run; the first three calls answer false and the fourth
    // true, so the stop comes while the encoder is already at work.
    encoder.setStop([&polls] { return ++polls > 3; });
    QElapsedTimer clock;
    clock.start();
    QByteArray encoded;
    QVERIFY(!encoder.run(kEncoder, QStringLiteral("--wait {INFILE} -o {OUTFILE}"), "<?php ?>", &encoded));
    // Tells a stop that was asked for from an encoder that failed or could not be started.
    QCOMPARE(encoder.failure(), ScriptEncoder::Stopped);
    // The encoder was told to wait, so an early return shows that it was ended and not waited for.
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(encoded.isEmpty());
}

void TestScriptEncode::encodeRefuseAndRestore()
{
    const QString path = QStringLiteral("/catalog.php");
    QVERIFY(m_program.select(path));
    SyntaxEditor *memo = FScripts->memo();
    // The file was written in windows-1251, so equal text means that it was decoded with that code
    // page on its way into the editor.
    QCOMPARE(memo->text(), kSource);
    QAction *encode = m_program.windowAction("AContentEncoder");
    QAction *restore = m_program.windowAction("AContentFromOriginal");
    QVERIFY(encode->isEnabled() && restore->isEnabled());

    // No to the warning leaves everything as it was.
    settings().WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodeWarn"), QStringLiteral("True"));
    // The answer has to be prepared before the action is triggered, since the action does not
    // return until its box is closed.
    ModalLayer::pushBoxAnswer(ModalLayer::IdNo);
    encode->trigger();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EncodeWarn")});
    // Nothing may be archived before the question is answered, so after No the row has no original
    // yet.
    QCOMPARE(m_program.localValue(QStringLiteral("SELECT ORIGINAL FROM SCRIPTS WHERE PATH = '/catalog.php'")), QString());
    QCOMPARE(memo->text(), kSource);

    // Yes: the encoded text and the archived source on the server, the mark cleared.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    encode->trigger();
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EncodeWarn")});
    const QString encoded = QStringLiteral("<?php /* ionCube Loader */ ?>\n") + kSource;
    QCOMPARE(siteFile(path), encoded);
    QCOMPARE(memo->text(), encoded);
    const QString original =
        m_program.localValue(QStringLiteral("SELECT ORIGINAL FROM SCRIPTS WHERE PATH = '/catalog.php'"));
    QVERIFY(!original.isEmpty());
    // The server has to hold the very same archive text as the local row, so that the source can
    // be restored from either.
    QCOMPARE(m_program.server().query(QStringLiteral("SELECT original FROM script_attributes WHERE path = '/catalog.php'")),
             QStringList{original});
    QCOMPARE(m_program.localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '/catalog.php'")),
             QStringLiteral("0"));
    // Both files are removed after a success, because the input is the plain source. A default
    // ScriptEncoder names the same folder as the one the window used.
    QVERIFY(!QFile::exists(ScriptEncoder().inFile()) && !QFile::exists(ScriptEncoder().outFile()));

    // The encoded text edited: neither a save nor another encoding sends it.
    settings().WriteShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodeWarn"), QStringLiteral("False"));
    // Typing goes to the end, so the encoded head of the text stays as it was and the text still
    // counts as encoded.
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    ScriptsProgram::typeInto(memo, QStringLiteral("// more"));
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    m_program.windowAction("ASaveCurrentFile")->trigger();
    ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
    encode->trigger();
    // One box for each of the two attempts. Both are turned down with the same message, and the
    // server's file stays the encoded one.
    QCOMPARE(ModalLayer::shownKeys(), (QStringList{QStringLiteral("EncodeStop"), QStringLiteral("EncodeStop")}));
    QCOMPARE(siteFile(path), encoded);

    // Restore: the source back, marked changed, after the question for the changed text.
    ModalLayer::clearShown();
    ModalLayer::pushBoxAnswer(ModalLayer::IdYes);
    restore->trigger();
    // The typed comment would be lost by restoring, hence the question. With IdYes the source
    // comes out of the archive.
    QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("ClearContent")});
    QCOMPARE(memo->text(), kSource);
    QCOMPARE(m_program.localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '/catalog.php'")),
             QStringLiteral("1"));
    // The tree shows a changed file in bold; the font has to follow the mark in the database.
    QVERIFY(FScripts->tree()->currentItem()->font(0).bold());
    // The text is plain source again, so the save that was turned down before now goes through.
    m_program.windowAction("ASaveCurrentFile")->trigger();
    QCOMPARE(siteFile(path), kSource);

    // An archive whose entry bears another name restores nothing, and says nothing.
    QVERIFY(m_program.localExec(QStringLiteral("UPDATE SCRIPTS SET NAME = 'renamed.php', CONTENT = 'kept', "
                                               "WAS_CHANGE = 0 WHERE PATH = '/catalog.php'")));
    // The row was changed behind the window's back. Going to another file and returning makes the
    // editor read it again.
    QVERIFY(m_program.select(QStringLiteral("/index.php")));
    QVERIFY(m_program.select(path));
    QCOMPARE(memo->text(), QStringLiteral("kept"));
    ModalLayer::clearShown();
    restore->trigger();
    QVERIFY(ModalLayer::shownKeys().isEmpty());
    QCOMPARE(memo->text(), QStringLiteral("kept"));
    // A restore that did nothing must not mark the file as changed either.
    QCOMPARE(m_program.localValue(QStringLiteral("SELECT WAS_CHANGE FROM SCRIPTS WHERE PATH = '/catalog.php'")),
             QStringLiteral("0"));
}

void TestScriptEncode::failedEncoderSendsNothing()
{
    const QString path = QStringLiteral("/catalog.php");
    QVERIFY(m_program.select(path));
    // Each pair is a failing command line and what the message has to contain: the exit code for
    // an encoder that fails, the missing output file's name for one that writes nothing.
    const QList<QPair<QString, QString>> encoders{{QStringLiteral("--fail {INFILE} -o {OUTFILE}"), QStringLiteral(" 3")},
                                                  {QStringLiteral("--write-nothing {INFILE} -o {OUTFILE}"),
                                                   QStringLiteral("KorvanTempEncodeOut.php")}};
    for (const auto &[options, why] : encoders) {
        setEncoder(options);
        ModalLayer::clearShown();
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        m_program.windowAction("AContentEncoder")->trigger();
        QCOMPARE(ModalLayer::shownKeys(), QStringList{QStringLiteral("EncodeError")});
        // The reason in the user's language, naming what failed.
        QVERIFY2(ModalLayer::shownBoxes().last().text.contains(why), qPrintable(ModalLayer::shownBoxes().last().text));
        // errorString() is in English; the box has to carry the translated reason and not that
        // text.
        QVERIFY(!ModalLayer::shownBoxes().last().text.contains(QStringLiteral("The encoder")));
        // Server, editor and local row have to keep the plain source, since half a change would
        // leave them in disagreement.
        QCOMPARE(siteFile(path), kSource);
        QCOMPARE(FScripts->memo()->text(), kSource);
        QCOMPARE(m_program.localValue(QStringLiteral("SELECT CONTENT FROM SCRIPTS WHERE PATH = '/catalog.php'")),
                 kSource);
        // The new archive stays in the row; the input stays for the user to look at.
        QVERIFY(!m_program.localValue(QStringLiteral("SELECT ORIGINAL FROM SCRIPTS WHERE PATH = '/catalog.php'"))
                     .isEmpty());
        // Kept on purpose after a failure, in contrast to a success, where it is removed.
        QVERIFY(QFile::exists(ScriptEncoder().inFile()));
    }
    // A row with an empty original is allowed; what must not be there is an archive sent for an
    // encoding that failed.
    QVERIFY(m_program.server().query(QStringLiteral("SELECT original FROM script_attributes WHERE path = '/catalog.php' "
                                                     "AND original <> ''")).isEmpty());
}

void TestScriptEncode::optionsSaveResetAndCancel()
{
    QAction *options = m_program.windowAction("AScriptsOptions");
    QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
    // With a single row the DISTINCT query below would prove nothing, so there have to be several.
    QVERIFY(m_program.localValue(QStringLiteral("SELECT COUNT(*) FROM SCRIPTS")).toInt() > 3);

    // Reset turns Unicode on (the key's default is off); Save rewrites UNICODE_ON of every row.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *unicode = d->findChild<QCheckBox *>(QStringLiteral("DBCBAutoUnicode"));
        // QVERIFY cannot be used in a lambda that returns a value. A step that goes wrong returns
        // Rejected instead, and the comparison with Accepted after the trigger then fails.
        if (unicode->isChecked())
            return int(QDialog::Rejected);
        d->findChild<QPushButton *>(QStringLiteral("BReset"))->click();
        if (!unicode->isChecked() || d->findChild<QComboBox *>(QStringLiteral("DBCBEditorTabMode"))->currentIndex() != 2)
            return int(QDialog::Rejected);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    options->trigger();
    QCOMPARE(FScriptsOptions->result(), int(QDialog::Accepted));
    QCOMPARE(settings().ReadShopIni(QStringLiteral("Scripts"), QStringLiteral("AutoUnicode"), QString()),
             QStringLiteral("True"));
    // DISTINCT giving back the single value 1 means that no row kept another one.
    QCOMPARE(m_program.local(QStringLiteral("SELECT DISTINCT UNICODE_ON FROM SCRIPTS")), QStringList{"1"});
    QVERIFY(FScripts->findChild<QCheckBox *>(QStringLiteral("DBCBUnicode"))->isChecked());

    // A style edited, then Close: the saved lexicon comes back.
    SyntaxManager *lexicon = DMMain->SyntaxManager;
    SyntaxLexer *php = lexicon->find(QStringLiteral("PHP"));
    QVERIFY(php && !php->styles.isEmpty());
    // Taken before the edit, to have the saved colour to compare with after the dialog is closed.
    const QColor saved = php->styles.first().color;
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *lexers = d->findChild<QComboBox *>(QStringLiteral("DBCBLexers"));
        lexers->setCurrentIndex(lexers->findText(QStringLiteral("PHP")));
        // The style editor opens on top of the options dialog, so its answer is queued inside the
        // outer one, just before the click that opens it.
        ModalLayer::pushDialogAnswer([](QDialog *styles) {
            styles->findChild<QLineEdit *>(QStringLiteral("EStyleColor"))->setText(QStringLiteral("#123456"));
            styles->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
            return styles->result();
        });
        d->findChild<QPushButton *>(QStringLiteral("BStyleEdit"))->click();
        // The edit reaches the shared lexicon as soon as the style editor is closed, before
        // anything is saved. That is why Close has to bring the saved lexicon back.
        if (DMMain->SyntaxManager->find(QStringLiteral("PHP"))->styles.first().color != QColor(0x12, 0x34, 0x56))
            return int(QDialog::Accepted); // the edit did not take: the test fails below
        d->findChild<QPushButton *>(QStringLiteral("BClose"))->click();
        return d->result();
    });
    options->trigger();
    QCOMPARE(FScriptsOptions->result(), int(QDialog::Rejected));
    // Looked up again and not read through php: bringing the lexicon back may have replaced the
    // lexer that pointer belongs to.
    QCOMPARE(lexicon->find(QStringLiteral("PHP"))->styles.first().color, saved);

    // The same edit with Save: written to the user's lexicon, kept after the close, and on the editor.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *lexers = d->findChild<QComboBox *>(QStringLiteral("DBCBLexers"));
        lexers->setCurrentIndex(lexers->findText(QStringLiteral("PHP")));
        ModalLayer::pushDialogAnswer([](QDialog *styles) {
            styles->findChild<QLineEdit *>(QStringLiteral("EStyleColor"))->setText(QStringLiteral("#123456"));
            styles->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
            return styles->result();
        });
        d->findChild<QPushButton *>(QStringLiteral("BStyleEdit"))->click();
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    options->trigger();
    QVERIFY(QFile::exists(EditorFiles::customLexicon()));
    QCOMPARE(lexicon->find(QStringLiteral("PHP"))->styles.first().color, QColor(0x12, 0x34, 0x56));
    // The number is what links a style of the lexicon with the colours of the editor's own lexer,
    // so it is needed to ask the editor for the same style.
    const int number = lexicon->find(QStringLiteral("PHP"))->styles.first().number;
    QVERIFY(FScripts->memo()->lexer());
    QCOMPARE(FScripts->memo()->lexer()->color(number), QColor(0x12, 0x34, 0x56));

    // A key moved in the key map: saved as text, bound in the editor after the dialog.
    const int command = int(QsciCommand::LineDelete);
    ModalLayer::pushDialogAnswer([command](QDialog *d) {
        ModalLayer::pushDialogAnswer([command](QDialog *keys) {
            auto *table = keys->findChild<QTableWidget *>(QStringLiteral("DBKeys"));
            const SyntaxKeyMap map = SyntaxKeyMap::defaults();
            // The table's rows follow the order of the default bindings, so the index found there
            // is also the row, and the third column takes the key as text.
            for (int r = 0; r < map.bindings().size(); ++r)
                if (map.bindings().at(r).command == command)
                    table->item(r, 2)->setText(QStringLiteral("Ctrl+Shift+K"));
            keys->findChild<QPushButton *>(QStringLiteral("BOk"))->click();
            return keys->result();
        });
        d->findChild<QPushButton *>(QStringLiteral("BMapKeyEdit"))->click();
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    options->trigger();
    // The file names a command by its number, so a moved key shows up as that number followed by
    // an equals sign.
    QVERIFY(readFile(EditorFiles::customKeyMap()).contains(QByteArray::number(command) + "="));
    QsciCommand *bound = FScripts->memo()->standardCommands()->find(QsciCommand::LineDelete);
    // The key typed into that column is bound as the command's alternate key.
    QCOMPARE(bound->alternateKey(), int(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
}

void TestScriptEncode::passPhraseKeptMaskedAndBounded()
{
    QAction *options = m_program.windowAction("AScriptsOptions");
    const QString key = ScriptOptions::passPhraseKey(m_program.shopFolder());
    // The key is made of the last word of the storage service's name and the shop folder without
    // its slashes, so a folder "/a/b/" contributes "ab". Each shop folder thus gets an entry of
    // its own.
    QVERIFY(!key.contains(QLatin1Char('/')));
    QVERIFY(key.startsWith(ConnectParams::storageService().section(QLatin1Char(' '), -1) +
                           QString(m_program.shopFolder()).remove(QLatin1Char('/'))));

    // The default shown when none is stored; hidden, it is masked with "*"; too long is refused.
    ModalLayer::pushDialogAnswer([](QDialog *d) {
        auto *pass = d->findChild<QLineEdit *>(QStringLiteral("DBEEncodePass"));
        if (pass->text() != QLatin1String("DavuVozur") || pass->echoMode() != QLineEdit::Normal)
            return int(QDialog::Rejected);
        d->findChild<QCheckBox *>(QStringLiteral("DBCBEncodePassShow"))->setChecked(false);
        // The echo mode alone leaves the masking character to the style, which often draws a dot;
        // the star has to be asked of the style in use for this field.
        if (pass->echoMode() != QLineEdit::Password ||
            pass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pass) != '*')
            return int(QDialog::Rejected);
        // 38 characters are too many. Save then shows one box and has to leave the dialog open, so
        // that the phrase can be corrected.
        pass->setText(QString(38, QLatin1Char('x')));
        ModalLayer::pushBoxAnswer(ModalLayer::IdOk);
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        if (d->isVisible() == false || ModalLayer::shownKeys() != QStringList{QStringLiteral("PassTooLong")})
            return int(QDialog::Rejected);
        pass->setText(QStringLiteral("Тайна 7"));
        d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
        return d->result();
    });
    options->trigger();
    QCOMPARE(FScriptsOptions->result(), int(QDialog::Accepted));
    QString stored;
    // Read through a store of its own and not through the dialog, which proves that the phrase
    // really arrived in the service.
    QVERIFY(SecretStore(ConnectParams::storageService()).read(key, &stored));
    QCOMPARE(stored, QStringLiteral("Тайна 7"));
    QCOMPARE(settings().ReadShopIni(QStringLiteral("Scripts"), QStringLiteral("EncodePassShow"), QString()),
             QStringLiteral("False"));
    // Never in a settings file in the clear.
    QVERIFY(!readFile(m_program.shopFolder() + QStringLiteral("Shop.ini")).contains(QString(stored).toUtf8()));

    // Encoded under the stored pass phrase: its digest opens the archive.
    QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
    m_program.windowAction("AContentEncoder")->trigger();
    QByteArray zip;
    QVERIFY(Base64Lines::decode(
        m_program.localValue(QStringLiteral("SELECT ORIGINAL FROM SCRIPTS WHERE PATH = '/catalog.php'")), &zip));
    QByteArray data;
    QByteArray phraseBytes;
    QVERIFY(ScriptArchive::passBytes(stored, "windows-1251", &phraseBytes));
    // The digest of the stored phrase opens the archive, while the default does not come into it.
    // The entry holds the source as UTF-8, although the site's file itself travels in
    // windows-1251.
    QVERIFY(ZipArchive::readEntry(zip, QStringLiteral("catalog.php"), &data, nullptr, nullptr,
                                  Md5Hex(phraseBytes + "TIDE_LOCK_ORCHARDS").toLatin1()));
    QCOMPARE(QString::fromUtf8(data), kSource);
}

void TestScriptEncode::withoutSecretServiceTheDefaultRuleApplies()
{
    const QString key = ScriptOptions::passPhraseKey(m_program.shopFolder());
    {
        // The service is away for as long as this object lives, so the dialog and the encoding
        // both have to happen inside the block.
        const SecretService::Absent absent;
        ModalLayer::pushDialogAnswer([](QDialog *d) {
            auto *note = d->findChild<QLabel *>(QStringLiteral("LEncodeSecret"));
            // The emptiness is checked separately: if the message were missing, two empty texts
            // would compare as equal.
            if (note->isHidden() || note->text() != LangText(FScriptsOptions->LangMessages, QStringLiteral("NoSecretService")) ||
                note->text().isEmpty())
                return int(QDialog::Rejected);
            // Saving is still accepted without a box, although this phrase cannot be kept.
            d->findChild<QLineEdit *>(QStringLiteral("DBEEncodePass"))->setText(QStringLiteral("Другая"));
            d->findChild<QPushButton *>(QStringLiteral("BSave"))->click();
            return d->result();
        });
        m_program.windowAction("AScriptsOptions")->trigger();
        QCOMPARE(FScriptsOptions->result(), int(QDialog::Accepted));
        QVERIFY(ModalLayer::shownKeys().isEmpty());
        QVERIFY(m_program.select(QStringLiteral("/catalog.php")));
        m_program.windowAction("AContentEncoder")->trigger();
    }
    QString stored;
    // Asked after the block, with the service back: the phrase was not stored at a later moment
    // either.
    QVERIFY(!SecretStore(ConnectParams::storageService()).read(key, &stored));
    QByteArray zip;
    QVERIFY(Base64Lines::decode(
        m_program.localValue(QStringLiteral("SELECT ORIGINAL FROM SCRIPTS WHERE PATH = '/catalog.php'")), &zip));
    QByteArray data;
    // With nothing stored, the archive made in the meantime opens with the default itself and not
    // with a digest.
    QVERIFY(ZipArchive::readEntry(zip, QStringLiteral("catalog.php"), &data, nullptr, nullptr, "DavuVozur"));
    QCOMPARE(QString::fromUtf8(data), kSource);
}

void TestScriptEncode::editorOptionsFallBack()
{
    SyntaxEditor *memo = FScripts->memo();
    struct Case
    {
        const char *blockIndent, *tabList, *tabMode;
        int indent, width;
        bool tabs, focus;
    };
    // Text that is no number falls back to an indent of 2 and a tab width of 4, and of "6 12" the
    // first number counts. Mode 3 makes indents use tabs, mode 0 lets the Tab key move the focus,
    // and an unknown mode such as 7 does neither.
    const QList<Case> cases{
        {"3", "8", "3", 3, 8, true, false},
        {"x", "x", "x", 2, 4, false, false},
        {"4", "6 12", "0", 4, 6, false, true},
        {"", "", "7", 2, 4, false, false},
    };
    for (const Case &c : cases) {
        ScriptOptions o;
        o.blockIndent = QLatin1String(c.blockIndent);
        o.tabList = QLatin1String(c.tabList);
        o.tabMode = QLatin1String(c.tabMode);
        o.autoIndent = false;
        // Each case goes through the stored settings and not straight to the editor, so reading
        // the values back is tested along with applying them.
        o.write(settings());
        ApplyEditorOptions(memo, settings());
        QCOMPARE(memo->indentationWidth(), c.indent);
        QCOMPARE(memo->tabWidth(), c.width);
        QCOMPARE(memo->indentationsUseTabs(), c.tabs);
        QCOMPARE(memo->tabChangesFocus(), c.focus);
        QVERIFY(!memo->autoIndent());
    }
}

// A program folder that cannot be written: the user's files go to the settings folder and are read from
// there first; the shipped ones stay where they are.
void TestScriptEncode::editorFilesOfAReadOnlyInstall()
{
    // Both folders are global to the program, so they are remembered here and put back at the end
    // for whatever runs afterwards.
    const QString program = ProgramPaths::programFolder();
    const QString settingsFolder = ProgramPaths::settingsFolder();
    QTemporaryDir temp;
    // The trailing slash is needed, because file names are appended to these folders directly.
    const QString install = temp.path() + QStringLiteral("/install/");
    const QString config = temp.path() + QStringLiteral("/config/");
    QVERIFY(QDir().mkpath(install) && QDir().mkpath(config));
    ProgramPaths::setProgramFolder(install);
    ProgramPaths::setSettingsFolder(config);
    // The user's files are written to the settings folder even before any of them exists there.
    QCOMPARE(EditorFiles::customLexicon(), config + QStringLiteral("CustomLexicon.lxl"));
    QCOMPARE(EditorFiles::customKeyMap(), config + QStringLiteral("CustomKeyMap.ini"));
    // Reading prefers the user's lexicon in the settings folder, then a custom one in the program
    // folder, then the shipped one. The files are created from the last choice to the first, so
    // each new one has to take over from the one before.
    QCOMPARE(EditorFiles::lexiconToRead(), install + QStringLiteral("Lexicon.lxl"));
    QVERIFY(writeFile(install + QStringLiteral("CustomLexicon.lxl"), "<Lexicon/>"));
    QCOMPARE(EditorFiles::lexiconToRead(), install + QStringLiteral("CustomLexicon.lxl"));
    QVERIFY(writeFile(config + QStringLiteral("CustomLexicon.lxl"), "<Lexicon/>"));
    QVERIFY(writeFile(config + QStringLiteral("CustomKeyMap.ini"), "[KeyMap]"));
    QCOMPARE(EditorFiles::lexiconToRead(), config + QStringLiteral("CustomLexicon.lxl"));
    QCOMPARE(EditorFiles::keyMapToRead(), config + QStringLiteral("CustomKeyMap.ini"));
    ProgramPaths::setProgramFolder(program);
    ProgramPaths::setSettingsFolder(settingsFolder);
}

QTEST_MAIN(TestScriptEncode)
#include "tst_scriptencode.moc"

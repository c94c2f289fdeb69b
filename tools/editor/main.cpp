// Opens the HTML editor on a sample text (or a file) in element or page mode, the way the program's windows
// open it, and prints the text it hands back. In page mode the template offers a sample picture and a sheet
// of classes. A developer's tool for looking at the editor; the shop folder
// is a temporary one unless --shop names one.
//
//   html_editor_tool [--code] [--page] [--fragment] [--read-only] [--lang English] [--shop DIR]
//                    [--out FILE] [FILE]
//   html_editor_tool --picker        (a colour edit with the colour picker under it)

#include "tools/support/ToolMain.h"
#include "content/colour/TFColorPicker.h"
#include "content/editor/TFEditorHTML.h"
#include "platform/browser/EmbeddedBrowser.h"
#include "shell/KShopApplication.h"
#include "shell/MainServices.h"
#include "shell/ProgramPaths.h"
#include "shell/SharedCursors.h"
#include "shell/ShopSettings.h"
#include "shell/TWindowBar.h"
#include "shell/TextRoutines.h"
#include "shell/WindowLooks.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// A picture in the shop's file store, as an attached file of a row would lie there.
QString samplePicture(const QString &shopFolder)
{
    const QString relative = QStringLiteral("files/2024/05_17/10_30/Витрина 1.png");
    QDir().mkpath(QFileInfo(shopFolder + relative).path());
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(0x1e, 0x88, 0xe5));
    QPainter p(&picture);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold));
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Витрина"));
    p.end();
    picture.save(shopFolder + relative);
    return relative;
}

QString sampleElement(const QString &picture)
{
    return QStringLiteral(
               "<h2>Чайник «Самовар-2000»</h2>\r\n"
               "<p>Электрический чайник из <b>нержавеющей стали</b> на 1,7 литра. "
               "Подробности — на <a href=\"http://127.0.0.1/catalogue/kettles.html\">странице серии</a>.</p>\r\n"
               "<p><img src=\"%1\" alt=\"Витрина\" border=0></p>\r\n"
               "<table border=1 cellspacing=2 cellpadding=4 width=\"60%\"><tbody>\r\n"
               " <tr><th>Свойство</th><th>Значение</th></tr>\r\n"
               " <tr><td>Мощность</td><td>2200 Вт</td></tr>\r\n"
               " <tr><td>Объём</td><td>1,7 л</td></tr>\r\n"
               "</tbody></table>\r\n"
               "<p><a href=\"#top\">Наверх</a></p>")
        .arg(picture);
}

QString samplePage()
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC  \"-//W3C//DTD HTML 4.01//EN\">\r\n<HTML><HEAD>\r\n"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\r\n"
                          "<META name=\"GENERATOR\" content=\"old\">\r\n<TITLE>{TITLE}</TITLE>\r\n"
                          "<LINK href=\"{PATH}/style.css\" rel=stylesheet type=text/css>\r\n</HEAD>\r\n<BODY>\r\n"
                          "<div class=\"header\"><img src=\"{PATH}/images/logo.png\"> Магазин</div>\r\n"
                          "<p>{CONTENT}</p>\r\n</BODY></HTML>");
}

// A colour edit as the editor's dialogs have them, with its picker button.
int pickColours()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Colour edit"));
    auto *layout = new QHBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *button = new QToolButton(&window);
    button->setText(QStringLiteral("..."));
    layout->addWidget(edit);
    layout->addWidget(button);
    SetColorEditText(edit, QStringLiteral("#336699"));
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit]() { PaintColorEdit(edit); });
    QObject::connect(button, &QToolButton::clicked, edit, [edit]() { PickEditColor(edit); });
    window.setGeometry(200, 200, 260, 60);
    window.show();
    const int result = QApplication::exec();
    std::printf("%s\n", qPrintable(edit->text()));
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    EmbeddedBrowser::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    KShopApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("code"), QStringLiteral("Start in code mode.")});
    args.addOption({QStringLiteral("page"), QStringLiteral("Page mode (a template's page).")});
    args.addOption({QStringLiteral("fragment"), QStringLiteral("Page mode with a page fragment (body only).")});
    args.addOption({QStringLiteral("read-only"), QStringLiteral("Open read-only.")});
    args.addOption({QStringLiteral("picker"), QStringLiteral("A colour edit with the colour picker.")});
    args.addOption({QStringLiteral("lang"), QStringLiteral("Language folder."), QStringLiteral("name"),
                    QStringLiteral("Russian")});
    args.addOption({QStringLiteral("shop"), QStringLiteral("Shop folder."), QStringLiteral("dir")});
    args.addOption({QStringLiteral("out"), QStringLiteral("Write the result there."), QStringLiteral("file")});
    args.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The HTML to edit (UTF-8)."));
    args.process(app);
    // The standard buttons of the editor's questions in the language of its texts, as in the program.
    app.setLanguage(args.value(QStringLiteral("lang")));

    QTemporaryDir temporary;
    QString shop = args.isSet(QStringLiteral("shop")) ? args.value(QStringLiteral("shop")) : temporary.path();
    shop = QDir(shop).absolutePath() + QLatin1Char('/');
    QDir().mkpath(shop);
    ToolMain main(shop, args.value(QStringLiteral("lang")), QStringLiteral("Korvan Shop (editor tool)"));
    MainServices::setInstance(&main);
    SharedCursors::loadAll(ProgramPaths::programFolder() + QStringLiteral("Cursors/"));
    if (args.isSet(QStringLiteral("picker")))
        return pickColours();

    const bool page = args.isSet(QStringLiteral("page")) || args.isSet(QStringLiteral("fragment"));
    QString text;
    if (!args.positionalArguments().isEmpty()) {
        if (!LoadStringFromFile(args.positionalArguments().first(), text)) {
            std::fprintf(stderr, "Cannot read %s\n", qPrintable(args.positionalArguments().first()));
            return 1;
        }
    } else {
        text = page ? samplePage() : sampleElement(samplePicture(shop));
    }

    QString result;
    if (page) {
        HtmlPageOpening opening;
        opening.text = text;
        opening.basePath = QStringLiteral("http://127.0.0.1/templates/demo");
        opening.bodyOnly = args.isSet(QStringLiteral("fragment"));
        // The template's pictures and a sheet of its classes, as local files.
        opening.imageUrls = {QUrl::fromLocalFile(shop + samplePicture(shop)).toString()};
        SaveStringToFile(
            shop + QStringLiteral("template.css"),
            QStringLiteral(".header { background: #1e88e5; color: white; }\n.menu_top { color: #336699; }\n"
                           ".menu_bottom { color: #993366; }\n.box .box_title { font-weight: bold; }\n"));
        opening.styleSheetUrls = {QUrl::fromLocalFile(shop + QStringLiteral("template.css")).toString()};
        QWidget over;
        over.setGeometry(over.screen()->availableGeometry().adjusted(40, 40, -40, -40));
        result = EditHTMLPage(&over, opening);
    } else {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        result = EditHTMLText(work.topLeft() + QPoint(work.width() / 8, 0), work.height() / 10, text,
                              QStringLiteral("u_files_store"), 1, 1, args.isSet(QStringLiteral("read-only")),
                              !args.isSet(QStringLiteral("code")));
    }
    if (args.isSet(QStringLiteral("out")))
        SaveStringToFile(args.value(QStringLiteral("out")), result);
    else
        std::printf("%s\n", result.toUtf8().constData());
    delete FEditorHTML;
    FEditorHTML = nullptr;
    MainServices::setInstance(nullptr);
    return 0;
}

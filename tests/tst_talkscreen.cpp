// The system talk window on a real screen: a private virtual display (Xvfb) with a window manager
// (openbox), the program in Russian against the stand-in server. Notice captions, the login warning and a
// chat box that gathered many messages, as painted; screenshots go to "screenshots/" in the working folder.
// Without Xvfb and openbox every case skips.

#include "TalkFixture.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

#include "app/TFMain.h"
#include "exchange/windows/TFSystemTalk.h"
#include "platform/ui/ModalLayer.h"
#include "shell/KShopApplication.h"
#include "shell/TextRoutines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace {

using testsupport::frameOf;
using testsupport::settled;

VirtualDisplay *display = nullptr;

void screenshot(const QString &name)
{
    testsupport::saveScreen(name);
}

// The items of a list whose text needs more lines than its row holds, as the style lays the row out.
QStringList cutItems(QListWidget *list)
{
    QStringList cut;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.text = item->text();
        option.features =
            QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::WrapText;
        option.font = list->font();
        option.fontMetrics = QFontMetrics(list->font());
        const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
        const int needed =
            option.fontMetrics.boundingRect(QRect(0, 0, text.width() - 6, 10000), Qt::TextWordWrap, item->text())
                .height();
        if (needed > text.height() || option.rect.right() > list->viewport()->width())
            cut << QStringLiteral("%1 (%2 of %3 pixels high)").arg(item->text()).arg(text.height()).arg(needed);
    }
    return cut;
}

} // namespace

class TestTalkScreen : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!display->ok())
            QSKIP(qPrintable(QStringLiteral("needs Xvfb and openbox: ") + display->whyNot()));
    }
    void noticeCaptionsAreWhole();
    void loginWarningAndAFullChatBox();
};

void TestTalkScreen::noticeCaptionsAreWhole()
{
    ShopServer server;
    TalkProgram p;
    QVERIFY(p.start(server, ShopServer::demoLogin(), ShopServer::demoPassword()));
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->NoticeRules.size() == 3; }, 10000));
    QVERIFY(settled(FSystemTalk));
    auto *pages = FSystemTalk->findChild<QTabWidget *>(QStringLiteral("PCSystemTalk"));
    auto *list = FSystemTalk->findChild<QListWidget *>(QStringLiteral("CLBNotice"));
    pages->setCurrentWidget(FSystemTalk->findChild<QWidget *>(QStringLiteral("TSNotice")));
    list->item(0)->setCheckState(Qt::Checked);
    list->setCurrentRow(0);
    QTest::qWait(300);
    screenshot(QStringLiteral("talk-notices"));
    QVERIFY2(FSystemTalk->width() <= 300, qPrintable(QString::number(FSystemTalk->width())));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QStringList cut = cutItems(list);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    // The rows follow the width: one line each in a wide window, whole again at the narrowest.
    const int rowBefore = list->visualItemRect(list->item(0)).height();
    FSystemTalk->resize(700, FSystemTalk->height());
    QTest::qWait(300);
    QVERIFY(list->visualItemRect(list->item(0)).height() < rowBefore);
    FSystemTalk->resize(FSystemTalk->minimumWidth(), FSystemTalk->height());
    QTest::qWait(300);
    screenshot(QStringLiteral("talk-notices-narrow"));
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    QVERIFY(list->visualItemRect(list->item(0)).height() >= rowBefore);
    cut = cutItems(list);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QTest::qWait(100);
        cut = testsupport::cutTexts(pages->currentWidget());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
}

void TestTalkScreen::loginWarningAndAFullChatBox()
{
    ShopServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    TalkProgram p;
    QVERIFY(p.program.startOnServer(server, ShopServer::demoLogin(), QStringLiteral("wrong"), QStringLiteral("Talk"),
                                    "[SystemTalk]\r\nTimeUserChat=1\r\n"));
    auto *warning = FSystemTalk->findChild<QGroupBox *>(QStringLiteral("GBWarning"));
    QVERIFY(QTest::qWaitFor([&] { return warning->isVisible(); }, 10000));
    QVERIFY(settled(FSystemTalk));
    QTest::qWait(300);
    screenshot(QStringLiteral("talk-login-refused"));
    QStringList cut = testsupport::cutTexts(warning);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

    // The right password; then many messages come while the program is busy and show in one box.
    QSignalSpy spy(FSystemTalk, &TFSystemTalk::answered);
    FSystemTalk->requester().connectParams()->connection.password = ShopServer::demoPassword();
    FSystemTalk->AUpdateUserTablesExecute();
    QVERIFY(QTest::qWaitFor([&] { return !FSystemTalk->chatStartTime().isEmpty(); }, 15000));
    OtherClient manager(server, ShopServer::cyrillicLogin(), ShopServer::cyrillicPassword());
    p.program.main()->setBusy(true);
    // All of them come with one answer of the chat poll, which is held meanwhile.
    FSystemTalk->TGetUserChat.stop();
    QVERIFY(QTest::qWaitFor([] { return !FSystemTalk->requester().busy(); }, 15000));
    FSystemTalk->TGetUserChat.stop();
    for (int i = 1; i <= 14; ++i)
        QCOMPARE(manager.talk(QStringLiteral("POST_USER_CHAT"),
                              QStringLiteral("mess_text=") +
                                  UrlEncode(QStringLiteral("Сообщение №%1: проверьте цены на чай.").arg(i)) +
                                  QStringLiteral("&to_user=NULL")),
                 QStringLiteral("QUERY_EXECUTE"));
    FSystemTalk->TGetUserChat.start(10);
    QVERIFY(QTest::qWaitFor([] { return FSystemTalk->announcementsWaiting() == 14; }, 10000));

    ModalLayer::setAnswering(false);
    bool onScreen = false;
    bool detailsWhole = false;
    bool handled = false;
    // The box runs its own loop: it is looked at from a timer that fires inside it.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &watch, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || handled)
            return;
        handled = true;
        if (settled(box)) {
            screenshot(QStringLiteral("talk-chat-box"));
            onScreen = QGuiApplication::primaryScreen()->availableGeometry().contains(frameOf(box));
            // The details button shows every message.
            for (QAbstractButton *b : box->buttons()) {
                if (box->buttonRole(b) == QMessageBox::ActionRole)
                    b->click();
            }
            QTest::qWait(300);
            if (settled(box)) {
                screenshot(QStringLiteral("talk-chat-box-details"));
                auto *details = box->findChild<QTextEdit *>();
                detailsWhole = details && details->isVisible() &&
                               details->toPlainText().contains(QStringLiteral("№1:")) &&
                               details->toPlainText().contains(QStringLiteral("№14:")) &&
                               QGuiApplication::primaryScreen()->availableGeometry().contains(frameOf(box));
            }
        }
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(50);
    p.program.main()->setBusy(false);
    QVERIFY(QTest::qWaitFor([] { return ModalLayer::shownKeys().contains(QStringLiteral("HaveMessage")); }, 30000));
    ModalLayer::setAnswering(true);
    QVERIFY(onScreen);
    QVERIFY(detailsWhole);
}

int main(int argc, char *argv[])
{
    // The display and its window manager come first: the application connects to them.
    VirtualDisplay screen(true);
    display = &screen;
    if (screen.ok()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", screen.name().toLocal8Bit());
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    KShopApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTalkScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_talkscreen.moc"

// The scripts window's HTML page in the HTML editor (Ctrl+H) with the template's pictures and style sheets,
// and the floating help window (F1 and the viewer button).
#include "scripts/TFScripts.h"

#include "content/editor/TFEditorHTML.h"
#include "platform/db/FbDataSet.h"
#include "platform/db/FbQuery.h"
#include "platform/editor/SyntaxEditor.h"
#include "scripts/ScriptImages.h"
#include "scripts/ScriptKinds.h"
#include "scripts/doc/TFScriptsDoc.h"
#include "shell/TDMMain.h"
#include "shell/TreeRoutines.h"
#include "ui_TFScripts.h"

#include <QListWidget>

void TFScripts::AContentHTMLEditExecute()
{
    if (!action("AContentHTMLEdit")->isEnabled() || m_editorId == 0 || currentKind() != ScriptKinds::HtmlPage)
        return;
    QTreeWidgetItem *node = m_editorNode;
    const QString templ = node && node->parent() ? node->parent()->text(0) : QString();
    const QString shop = shopAddress();
    HtmlPageOpening page;
    page.text = ui->SyntaxMemo->text();
    page.basePath = shop + QStringLiteral("/templates/") + templ;
    page.bodyOnly = FDSScripts->asInt(QStringLiteral("TLEVEL")) > 3;
    page.unitInfo = FDSScripts->asString(QStringLiteral("UNIT_INFO"));
    FbQuery &q = *DMMain->QSelect;
    // The template's own pictures: its folder, not another template whose name begins with the same letters.
    q.setSql(QStringLiteral("SELECT PATH FROM SCRIPTS WHERE KIND = 13 AND PATH STARTING WITH :FOLDER ORDER BY ABSINDEX"));
    q.setParam(QStringLiteral("FOLDER"), QStringLiteral("/templates/") + templ + QLatin1Char('/'));
    if (q.exec())
        for (; !q.eof(); q.next())
            page.imageUrls << shop + q.value(0).toString();
    q.close();
    if (!ui->GBAutoStyle->isHidden())
        for (int i = 0; i < ui->CBStyles->count(); ++i)
            if (ui->CBStyles->item(i)->checkState() == Qt::Checked)
                page.styleSheetUrls << shop + QStringLiteral("/templates/") + ui->CBStyles->item(i)->text();
    const QString edited = EditHTMLPage(this, page);
    if (edited == page.text || m_editorId == 0)
        return;
    // Put in as typing would: the change can be undone and marks the file.
    ui->SyntaxMemo->selectAll();
    ui->SyntaxMemo->replaceSelectedText(edited);
    ui->SyntaxMemo->setFocus();
    markChanged(true);
}

void TFScripts::ADocViewerExecute()
{
    if (!FScriptsDoc) {
        FScriptsDoc = new TFScriptsDoc(this);
        connect(FScriptsDoc, &TFScriptsDoc::closedByUser, this, [this]() {
            action("ADocViewer")->setChecked(false);
            ADocViewerExecute();
        });
        FScriptsDoc->setKind(helpKind());
    }
    const bool show = action("ADocViewer")->isChecked();
    FScriptsDoc->setVisible(show);
    if (show)
        FScriptsDoc->raise();
}

void TFScripts::ShowHelpForSelection()
{
    const QString word = ui->SyntaxMemo->selectWordAtCaret().trimmed();
    // Shown when hidden, also when it went with the scripts window while its button stayed down.
    if (!FScriptsDoc || !FScriptsDoc->isVisible()) {
        action("ADocViewer")->setChecked(true);
        ADocViewerExecute();
    }
    FScriptsDoc->setSearchText(word);
}

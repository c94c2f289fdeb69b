/*
 * Edits a copy of a key map in a table, one row per binding. edit() fills the dialog, runs it and
 * copies the map back only on OK. Each finished cell edit goes through cellChanged, which updates
 * the copy at once, so OK has nothing left to collect. The m_filling flag separates the user's
 * edits from texts the code writes into the table.
 */
#include "scripts/options/TFKeyMapEdit.h"

#include "platform/ui/ModalLayer.h"
#include "shell/LanguageSet.h"
#include "shell/MainServices.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFKeyMapEdit::TFKeyMapEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FKeyMapEdit"));
    setWindowTitle(QStringLiteral("Keys of the editor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    DBKeys = new QTableWidget(0, 3, this);
    DBKeys->setObjectName(QStringLiteral("DBKeys"));
    DBKeys->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Key"), QStringLiteral("Other key")});
    DBKeys->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBKeys->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    DBKeys->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    DBKeys->verticalHeader()->hide();
    DBKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(DBKeys);
    auto *box = new QDialogButtonBox;
    auto *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BOk"));
    auto *cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BCancel"));
    // Keeps Cancel from becoming the button that Enter presses when it gets the focus.
    cancel->setAutoDefault(false);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(DBKeys, &QTableWidget::cellChanged, this, &TFKeyMapEdit::cellChanged);
    resize(680, 480);
    LoadLanguageSet(this, LangMessages, MainServices::language());
}

// The map must not be null: it is read before the dialog opens, and stays untouched on Cancel.
bool TFKeyMapEdit::edit(QWidget *parent, SyntaxKeyMap *map)
{
    TFKeyMapEdit dialog(parent);
    dialog.setKeyMap(*map);
    if (ModalLayer::execDialog(&dialog) != QDialog::Accepted)
        return false;
    *map = dialog.keyMap();
    return true;
}

void TFKeyMapEdit::setKeyMap(const SyntaxKeyMap &map)
{
    m_map = map;
    // Setting items raises cellChanged, which would otherwise parse half-filled rows as typed
    // keys.
    m_filling = true;
    // Row r stands for binding r, and cellChanged relies on it, so the table must not be sorted.
    DBKeys->setRowCount(int(m_map.bindings().size()));
    for (int r = 0; r < m_map.bindings().size(); ++r) {
        const SyntaxKeyBinding &b = m_map.bindings().at(r);
        auto *command = new QTableWidgetItem(b.description);
        command->setFlags(command->flags() & ~Qt::ItemIsEditable);
        DBKeys->setItem(r, 0, command);
        DBKeys->setItem(r, 1, new QTableWidgetItem(SyntaxKeyMap::keyText(b.key)));
        DBKeys->setItem(r, 2, new QTableWidgetItem(SyntaxKeyMap::keyText(b.alternateKey)));
    }
    m_filling = false;
}

void TFKeyMapEdit::cellChanged(int row, int column)
{
    if (m_filling || column < 1 || row < 0 || row >= m_map.bindings().size())
        return;
    SyntaxKeyBinding &b = m_map.bindings()[row];
    // A reference into m_map, so the assignment below changes the binding itself.
    int &key = column == 1 ? b.key : b.alternateKey;
    const int typed = SyntaxKeyMap::keyOf(DBKeys->item(row, column)->text());
    // Stays set until the cell is rewritten, because setText raises cellChanged again.
    m_filling = true;
    if (typed < 0) {
        LangMessage(LangMessages, QStringLiteral("WrongKey"), {DBKeys->item(row, column)->text()}, windowTitle(), 48,
                    this);
    } else {
        key = typed;
    }
    // Serves both outcomes: a refused text gives way to the old key, an accepted one to the
    // standard spelling of the new key.
    DBKeys->item(row, column)->setText(SyntaxKeyMap::keyText(key));
    m_filling = false;
}

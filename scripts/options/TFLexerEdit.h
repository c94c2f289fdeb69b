#pragma once

#include <QDialog>
#include <QStringList>

struct SyntaxLexer;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

// A lexer of the shared syntax manager edited in memory: its styles (colour, background, bold, italic) and
// its code templates (name, description, text). OK keeps the edits in the lexer, Cancel drops them; the
// options dialog's Save writes them to the user's lexicon.
class TFLexerEdit : public QDialog
{
    Q_OBJECT
public:
    enum Page { Templates = 0, Styles = 1 };

    explicit TFLexerEdit(QWidget *parent = nullptr);

    QStringList LangMessages;

    // Runs the dialog on a copy of the lexer and writes the copy back on OK; true when it did.
    static bool edit(QWidget *parent, SyntaxLexer *lexer, Page page);

    void setLexer(const SyntaxLexer &lexer);
    SyntaxLexer lexer() const;
    void showPage(Page page);

private:
    void showStyle(int row);
    void takeStyle();
    void showTemplate(int row);
    void takeTemplate();
    void addTemplate();
    void removeTemplate();

    QTabWidget *PCLexer;
    QListWidget *LBStyles;
    QLineEdit *EStyleColor;
    QLineEdit *EStyleBackground;
    QCheckBox *CBStyleBold;
    QCheckBox *CBStyleItalic;
    QListWidget *LBTemplates;
    QLineEdit *ETemplateName;
    QLineEdit *ETemplateDescription;
    QPlainTextEdit *METemplateText;

    struct Data;
    std::shared_ptr<Data> m_data;
    int m_style = -1;
    int m_template = -1;
    bool m_showing = false;
};

#pragma once

#include <QFrame>
#include <QStringList>

// A frame that several windows embed and that takes its texts from a language file of its own (the local
// filter frame: "FrameLocalFilter.xml"). The window's language loader applies that file to every such
// frame and appends its messages to the frame's own list.
class LanguageFrame : public QFrame
{
    Q_OBJECT
public:
    LanguageFrame(const QString &languageSetName, QWidget *parent = nullptr);

    QString languageSetName() const { return m_setName; }

    QStringList LangMessages;

private:
    QString m_setName;
};

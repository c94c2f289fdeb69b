#pragma once

#include <QByteArray>
#include <QString>

// What a raw server answer means: success or a message key, and the part of it that the caller gets.
struct AnswerClass
{
    enum Kind { Plain, ZipFile, ZipResult };

    QString messageKey; // empty on success
    Kind kind = Plain;
    QByteArray payload;        // the answer output, or the archive of a ZIP answer
    qsizetype payloadFrom = 0; // where the payload begins in the answer
    QByteArray resultName;     // the 32-character name of a ZIP_RESULT answer
};

class AnswerClassifier
{
public:
    // Keywords are tested on the answer as received, in a fixed order; one separator byte of any value
    // stands between a keyword and its text.
    static AnswerClass classify(const QByteArray &answer);
    // The same without a copy of the payload, which stays empty: payloadFrom tells where it lies.
    static AnswerClass locate(const QByteArray &answer);
};

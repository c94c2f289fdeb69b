#pragma once

#include <QString>
#include <QVariant>

// A small stand-in for the system registry: values under key paths, kept per user in one INI file in the
// user's config folder (one section per root and key path).
class Registry
{
public:
    enum Root { CurrentUser, LocalMachine };

    // The store file; tests point it elsewhere.
    static QString fileName();
    static void setFileName(const QString &fileName);

    static void writeInteger(Root root, const QString &keyPath, const QString &name, int value);
    static int readInteger(Root root, const QString &keyPath, const QString &name, int defaultValue);
    static void writeString(Root root, const QString &keyPath, const QString &name, const QString &value);
    static QString readString(Root root, const QString &keyPath, const QString &name,
                              const QString &defaultValue = QString());
    static void deleteValue(Root root, const QString &keyPath, const QString &name);
};

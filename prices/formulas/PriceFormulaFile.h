#pragma once

#include <QList>
#include <QString>

// A saved price formula with its comment, as the formula menus list it.
struct TAutoCalc
{
    QString comment;
    QString formula;
    // The menus' text: the comment, a blank and the formula in brackets (" [formula]" without a comment).
    QString caption() const;
};

// "PriceAutoCalc.xml" in the shop folder: the saved formulas, root "DIRERADORA" with the program's
// "Version", one "Item" per formula with "Formula" and "Comment". The window holds at most Limit formulas;
// the items of a file beyond them are kept and written back after them, so a longer file is never cut. A
// file that cannot be read is put aside under another name (never written over); written through a
// temporary file, so the old one stays whole until the new one is complete.
class PriceFormulaFile
{
public:
    static constexpr int Limit = 201;
    enum LoadResult { Loaded, NoFile, Unreadable };

    // The formulas of the file, at most Limit.
    LoadResult load(const QString &path, QList<TAutoCalc> *formulas);
    QString path() const { return m_path; }
    // Where an unreadable file went (empty when it could not be moved: then nothing is written there).
    QString asideName() const { return m_aside; }

    bool save(const QList<TAutoCalc> &formulas, const QString &version, QString *error);

private:
    QString m_path;
    QString m_aside;
    bool m_blocked = false;
    QList<TAutoCalc> m_beyond;
};

#pragma once

#include "platform/report/ReportError.h"
#include "platform/report/ReportTemplate.h"

#include <QStringList>

#include <functional>

class FbDatabase;
class ReportPageSink;

// Runs a template over the local database and lays its bands out page by page into a sink.
//
// A template comes from the shop's server, where any user with the right may store one, and its queries
// run here: each must prepare as a plain select (no FOR UPDATE, no EXECUTE BLOCK), and all run in one
// read-only transaction of their own, so no template changes the database. The variables reach the
// queries as parameters (":name"), never as text of the statement. Expressions can only compute; nothing
// of a template reaches files, programs or the network.
class ReportEngine
{
public:
    explicit ReportEngine(FbDatabase *database) : m_database(database) {}

    // Called after each page with the number of pages made; false stops the run.
    void setProgress(std::function<bool(int pages)> progress) { m_progress = std::move(progress); }

    // Checks the template against the database without running it: its bands, expressions and queries.
    bool check(const ReportTemplate &report, ReportError *error);
    // Makes the report's pages into the sink. False with the error (nothing more goes to the sink after it).
    bool run(const ReportTemplate &report, ReportPageSink &sink, ReportError *error);

    // The result columns of one query of the template, as it would run (for the designer's field list).
    bool fields(const ReportTemplate &report, const QString &dataset, QStringList *names, ReportError *error);

    // Whether the text of a query starts as a select does (SELECT or WITH after space and comments).
    static bool looksLikeSelect(const QString &sql);

private:
    bool execute(const ReportTemplate &report, ReportPageSink *sink, ReportError *error, const QString &fieldsOf,
                 QStringList *names);

    FbDatabase *m_database;
    std::function<bool(int)> m_progress;
};

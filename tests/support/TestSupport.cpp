#include "TestSupport.h"

#include "platform/db/FbScripter.h"

#include <QCoreApplication>

TempDatabase::TempDatabase(const QString &charSet)
{
    m_db = std::make_unique<FbDatabase>();
    m_db->setFileName(fileName());
    m_db->setUser(QStringLiteral("KSHOP"));
    m_db->setPassword(QStringLiteral("QUILT"));
    m_db->setCharSet(charSet);
    m_db->setForceWrite(false);
    m_db->setErrorHandler([this](const FbErrorEvent &e) { errors << e; });
    m_read = std::make_unique<FbTransaction>(m_db.get(), FbTransaction::ReadCommitted);
    m_read->setObjectName(QStringLiteral("FIBTransaction"));
    m_update = std::make_unique<FbTransaction>(m_db.get(), FbTransaction::RepeatableRead);
    m_update->setObjectName(QStringLiteral("FIBTransactionUpDate"));
    m_db->setDefaultTransaction(m_read.get());
    m_db->setDefaultUpdateTransaction(m_update.get());
    m_ok = m_dir.isValid() && m_db->createDatabase(4096, charSet) && m_db->connect();
}

TempDatabase::~TempDatabase()
{
    m_db->disconnect();
    m_read.reset();
    m_update.reset();
}

bool TempDatabase::exec(const QString &script)
{
    FbScripter s(m_db.get());
    s.setScript(script);
    return s.run();
}

QString testsupport::programFolder()
{
    return QCoreApplication::applicationDirPath();
}

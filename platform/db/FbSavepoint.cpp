#include "platform/db/FbSavepoint.h"

#include "platform/db/FbTransaction.h"

FbSavepoint::FbSavepoint(FbTransaction *transaction, const QString &name) : m_transaction(transaction), m_name(name)
{
    m_startedHere = !m_transaction->isActive();
    if (!m_transaction->ensureStarted())
        return;
    if (!m_transaction->savepoint(m_name)) {
        if (m_startedHere)
            m_transaction->rollback();
        return;
    }
    m_open = true;
    m_endedWatch = QObject::connect(m_transaction, &FbTransaction::ended, [this] { m_ended = true; });
}

FbSavepoint::~FbSavepoint()
{
    if (m_open)
        undo();
    QObject::disconnect(m_endedWatch);
}

void FbSavepoint::close()
{
    m_open = false;
    QObject::disconnect(m_endedWatch);
}

bool FbSavepoint::release()
{
    if (!m_open)
        return false;
    close();
    return !m_ended && m_transaction->releaseSavepoint(m_name);
}

bool FbSavepoint::undo()
{
    if (!m_open)
        return false;
    close();
    if (m_ended)
        return false;
    if (!m_transaction->rollbackToSavepoint(m_name)) {
        // The work cannot be taken back alone; the whole transaction goes rather than half of it staying.
        m_transaction->rollback();
        return false;
    }
    m_transaction->releaseSavepoint(m_name);
    // Nothing of this work is left in it; whatever else came into it meanwhile was meant to be kept.
    if (m_startedHere && !m_transaction->commit())
        m_transaction->rollback();
    return true;
}

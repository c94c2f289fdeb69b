/*
 * Hands out worker threads by slot number and replaces those whose request was stopped. A retired
 * worker deletes itself when its thread finishes, so the retired list holds guarded pointers that
 * turn null by then.
 */
#include "exchange/WorkerSlots.h"

#include "exchange/WebThread.h"

WorkerSlots::~WorkerSlots()
{
    // Every worker is told to stop and waited for; none is killed.
    for (WebThread *w : std::as_const(m_slots))
        if (w)
            w->stop();
    for (const QPointer<WebThread> &w : std::as_const(m_retired))
        if (w)
            w->stop();
    // The deletes wait for each thread; as all were told to stop beforehand, their endings
    // overlap.
    qDeleteAll(m_slots);
    for (const QPointer<WebThread> &w : std::as_const(m_retired))
        delete w.data();
}

WebThread *WorkerSlots::current(const std::function<void(WebThread *)> &setup)
{
    while (m_slots.size() < m_index)
        m_slots.append(nullptr);
    WebThread *&w = m_slots[m_index - 1];
    if (!w) {
        auto *created = new WebThread(m_kind);
        // The setup fills the worker's fields before its thread runs.
        if (setup)
            setup(created);
        created->start();
        w = created;
    }
    return w;
}

void WorkerSlots::retireCurrent()
{
    if (WebThread *w = m_slots.value(m_index - 1)) {
        QObject::connect(w, &QThread::finished, w, &QObject::deleteLater);
        w->stop();
        m_slots[m_index - 1] = nullptr;
        m_retired << QPointer<WebThread>(w);
    }
    // With a ring of 3 the index goes 1, 2, 3 and then 3 % 3 + 1 = 1.
    m_index = m_ringSize > 0 ? m_index % m_ringSize + 1 : m_index + 1;
}

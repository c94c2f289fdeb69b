#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class WebThread;

// The numbered worker slots of a sender of requests. A slot's worker is made on first use and kept for the
// next requests; a stopped request retires it (it aborts its transfer and ends by itself, it is never
// killed) and the next request gets a fresh worker in the next slot. With a ring size the numbers come
// round again after the last slot, with a fresh worker.
class WorkerSlots
{
public:
    explicit WorkerSlots(quint8 workerKind, int ringSize = 0) : m_kind(workerKind), m_ringSize(ringSize) {}
    ~WorkerSlots();

    // The worker of the current slot; made, started and handed to the setup first when the slot is empty.
    WebThread *current(const std::function<void(WebThread *)> &setup);
    bool isCurrent(const WebThread *worker) const { return worker && m_slots.value(m_index - 1) == worker; }
    void retireCurrent();

    // From 1.
    int index() const { return m_index; }
    QList<QPointer<WebThread>> retired() const { return m_retired; }

private:
    quint8 m_kind;
    int m_ringSize;
    QList<WebThread *> m_slots; // slot n lives at index n - 1
    QList<QPointer<WebThread>> m_retired;
    int m_index = 1;
};

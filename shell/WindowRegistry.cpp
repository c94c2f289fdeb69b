#include "shell/WindowRegistry.h"

#include <QHash>

namespace {

// Built on first use: windows register from static initialisers, whose order between files is not known.
QHash<QString, WindowRegistry::Opener> &openers()
{
    static QHash<QString, WindowRegistry::Opener> table;
    return table;
}

} // namespace

bool WindowRegistry::add(const QString &action, Opener opener)
{
    openers().insert(action, std::move(opener));
    return true;
}

WindowRegistry::Opener WindowRegistry::opener(const QString &action)
{
    return openers().value(action);
}

QStringList WindowRegistry::actions()
{
    return openers().keys();
}

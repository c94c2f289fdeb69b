/*
 * Fills a host's profile combo and runs the shared smart filter dialog for it. Afterwards the
 * names are read from the file again, because the dialog can add, rename, delete and reorder
 * profiles.
 */
#include "catalogue/filters/SmartFilterProfiles.h"

#include "catalogue/filters/TFSmartFilter.h"
#include "platform/ui/ModalLayer.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace SmartFilterProfiles {

void fill(QComboBox *combo, const QString &profileFile, const QString &noneCaption)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(noneCaption, QStringLiteral("nil"));
    for (const QString &name : TFSmartFilter::ProfileNames(profileFile))
        combo->addItem(name, name);
    combo->setCurrentIndex(0);
}

int request(QComboBox *combo, const QString &profileFile, TFilterPacks packs, const QString &noneCaption)
{
    TFSmartFilter *f = TFSmartFilter::instance();
    // These go in before the dialog opens, because its FormShow builds the page from them.
    f->Packs = std::move(packs);
    f->ShowFilterMode = false;
    f->ShowGoodsMode = false;
    f->ProfileFile = profileFile;
    const int result = ModalLayer::execDialog(f);
    fill(combo, profileFile, noneCaption);
    const int index = f->profileIndex();
    // The file may hold fewer names than the dialog listed, as after a failed save; the first
    // entry then stays chosen.
    if (index < combo->count()) {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    return result;
}

} // namespace SmartFilterProfiles

#include "main/MainUnit.h"

#include "lang/LanguageFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

void TfrmMain::BuildLanguageMenu() {
    mnuLanguage->clear();
    const QList<LanguageEntry> entries =
        ListLanguageFiles(LanguageFolder, QFileInfo(GlobalVars.LanguageFile).fileName());
    for (const LanguageEntry& entry : entries) {
        QAction* item = mnuLanguage->addAction(QString());
        // Written as it stands: a "&" in a name must not become an accelerator.
        item->setText(QString(entry.name).replace(u'&', QStringLiteral("&&")));
        item->setData(entry.caption);
        item->setCheckable(true);
        item->setChecked(entry.current);
        connect(item, &QAction::triggered, this, [this, item] { SwitchLanguage(item); });
    }
}

void TfrmMain::SwitchLanguage(QAction* item) {
    QString newName;
    QString newFile;
    if (!SwitchLanguageFile(LanguageFolder, item->data().toString(), ConfigFile, &newName,
                            &newFile)) {
        // Nothing changes; the click must not leave the entry checked either.
        item->setChecked(!item->isChecked());
        return;
    }
    for (QAction* other : mnuLanguage->actions())
        other->setChecked(false);
    LanguageName = newName;
    GlobalVars.LanguageFile = newFile;
    item->setChecked(true);
    ApplyMainTexts();
}

#include "dialogs/FormSetting.h"

#include "dialogs/DialogParts.h"
#include "lang/ResStr.h"
#include "platform/capture/CaptureEngine.h"

#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The tab of the hidden page.
constexpr int HiddenPage = 4;

} // namespace

TfrmSetting::TfrmSetting(CaptureEngine& grabber, TGlobalVars& vars,
                         std::function<void()> overlayChanged, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_grabber(grabber) {
    setObjectName(QStringLiteral("frmSetting"));
    setModal(true);
    pageSetting = Named<QTabWidget>("pageSetting");
    tabCodec = new SettingCodecPage(grabber, openASFSetting, editEncoderProperties);
    tabShotFrame = new SettingShotFramePage(vars);
    tabOverlay = new SettingOverlayPage(vars, services, std::move(overlayChanged));
    tabVideoEffect = new SettingVideoEffectPage;
    m_pages = {tabCodec, tabShotFrame, tabOverlay, tabVideoEffect, nullptr};
    for (int index = 0; index < PageCount; ++index) {
        SettingPage* page = m_pages[index];
        if (!page) {
            pageSetting->addTab(tabShotFrame->TabSheet1, QString());
            continue;
        }
        pageSetting->addTab(page, QString());
        connect(page, &SettingPage::changed, this, [this, index] { Changed(index); });
    }

    btnOK = Named<QPushButton>("btnOK");
    btnOK->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel");
    btnApply = Named<QPushButton>("btnApply");
    auto* main = new QVBoxLayout(this);
    main->addWidget(pageSetting, 1);
    main->addLayout(ButtonRow({btnOK, btnCancel, btnApply}));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnApply, &QPushButton::clicked, this, &TfrmSetting::btnApplyClick);
    connect(pageSetting, &QTabWidget::currentChanged, this, &TfrmSetting::UpdateApplyButton);

    LoadCaptions();
    pageSetting->setTabVisible(HiddenPage, false);
    pageSetting->setCurrentIndex(0);
    FixDialogSize(this, QSize(422, 447));
}

TfrmSetting::~TfrmSetting() = default;

SettingPage* TfrmSetting::Page(int index) const {
    return index >= 0 && index < PageCount ? m_pages[index] : nullptr;
}

void TfrmSetting::LoadCaptions() {
    setWindowTitle(IDS_SETTING_TITLE);
    btnOK->setText(IDS_SETTING_BUTTON_OK);
    btnCancel->setText(IDS_SETTING_BUTTON_CANCEL);
    btnApply->setText(IDS_SETTING_BUTTON_APPLY);
    for (int index = 0; index < PageCount; ++index) {
        if (SettingPage* page = Page(index)) {
            pageSetting->setTabText(index, page->caption());
            page->LoadCaptions();
        }
    }
}

void TfrmSetting::LoadSettings() {
    FLoading = true;
    const CaptureSettings& s = m_grabber.settings();
    for (SettingPage* page : m_pages)
        if (page)
            page->LoadSettings(s);
    FLoading = false;
    FChanged.fill(false);
    UpdateApplyButton();
}

bool TfrmSetting::execute() {
    return exec() == QDialog::Accepted;
}

void TfrmSetting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    FChanged.fill(false);
    UpdateApplyButton();
}

void TfrmSetting::Changed(int page) {
    if (FLoading)
        return;
    FChanged[page] = true;
    UpdateApplyButton();
}

void TfrmSetting::UpdateApplyButton() {
    const int page = pageSetting->currentIndex();
    btnApply->setEnabled(page >= 0 && page < PageCount && FChanged[page]);
}

bool TfrmSetting::CheckPage(int index, QString* error) const {
    const SettingPage* page = Page(index);
    return !page || page->CheckPage(error);
}

bool TfrmSetting::ApplyPage(int index, QString* error) {
    // A page is applied whole or not at all.
    if (!CheckPage(index, error))
        return false;
    SettingPage* page = Page(index);
    if (!page)
        return true;
    CaptureSettings s = m_grabber.settings();
    page->ApplyPage(s);
    // Effects and the overlay text reach the running preview or recording from the next
    // frame; the codec settings the next recording.
    m_grabber.setSettings(s);
    page->afterApply();
    return true;
}

void TfrmSetting::ApplyChangedPages() {
    for (int page = 0; page < PageCount; ++page) {
        if (FChanged[page] && !ApplyPage(page))
            return;
        FChanged[page] = false;
    }
}

void TfrmSetting::btnApplyClick() {
    const int page = pageSetting->currentIndex();
    QString error;
    if (!ApplyPage(page, &error)) {
        services.showError(this, error);
        return;
    }
    FChanged[page] = false;
    UpdateApplyButton();
}

void TfrmSetting::accept() {
    // A page that cannot be applied keeps the dialog open on it, so nothing typed is lost;
    // the window applies the changed pages after the dialog closed.
    for (int page = 0; page < PageCount; ++page) {
        QString error;
        if (FChanged[page] && !CheckPage(page, &error)) {
            pageSetting->setCurrentIndex(page);
            services.showError(this, error);
            return;
        }
    }
    QDialog::accept();
}

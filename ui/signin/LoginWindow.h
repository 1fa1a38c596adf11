#pragma once

#include "core/i18n/Localizer.h"
#include "ui/signin/NoticeBoard.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QTimer;

namespace qovane {

class WebPane;

// The sign-in window. It only shows controls and reports what the user did; the sign-in engine
// sees it through NamedLoginView, which reaches the controls by object name, and reacts to the
// signals.
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    // The language is read when the notice board opens; both must outlive the window.
    explicit LoginWindow(const int& languageMode, const TraditionalConverter& converter, QWidget* parent = nullptr);
    ~LoginWindow() override;

    // Pages loaded into the banner when the window is shown and into the notice board when it opens.
    void setBannerUrl(const QString& url);
    void setNoticeBoardUrl(const QString& url);
    // Where links clicked in the banner or the notice board go.
    void setExternalOpener(std::function<void(const QString&)> opener);

    // Null until the notice board has opened and again after a successful sign-in.
    NoticeBoard* noticeBoard() const { return noticeBoard_; }

    void done(int result) override;

Q_SIGNALS:
    void loginRequested();
    void registrationRequested();
    void topUpRequested();
    void chatRequested();
    void languageChosen(int index);
    void languageDoubleClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildFields();
    QWidget* buildCommands();
    QWidget* buildStatusStrip();
    bool filterLanguageClicks(QEvent* event);
    void openNoticeBoardOnceShown();
    void placeNoticeBoard();

    Localizer localizer_;
    WebPane* banner_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* language_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    QString bannerUrl_;
    QString noticeBoardUrl_;
    std::function<void(const QString&)> externalOpener_;
    QPointer<NoticeBoard> noticeBoard_;
};

} // namespace qovane

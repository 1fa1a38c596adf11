#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace qovane {

class Localizer;
class WebPane;

// The service's notice page in a small window of its own, shown beside the sign-in window.
class NoticeBoard : public QWidget {
    Q_OBJECT
public:
    NoticeBoard(const Localizer& localizer, QString url, QWidget* parent = nullptr);

    // Where links clicked in the page go instead of replacing the notices.
    void setExternalOpener(std::function<void(const QString&)> opener);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString url_;
    WebPane* page_;
};

} // namespace qovane

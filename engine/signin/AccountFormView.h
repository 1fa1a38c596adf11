#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace qovane {

// What the user typed into an account form, one text per field as typed, by the name the field
// is posted under.
using AccountFormInput = QHash<QString, QString>;

// An account form's texts in the current language.
struct AccountFormCaptions {
    QString caption;
    // In the order of the form's fields.
    QList<QString> fieldLabels;
    QString submit;
    QString cancel;
    // The hint under the fields; empty for a form without one.
    QString hint;
};

// An account dialog as its form sees it.
class AccountFormView {
public:
    virtual ~AccountFormView() = default;

    virtual AccountFormInput input() const = 0;
    virtual void showCaptions(const AccountFormCaptions& captions) = 0;
    virtual void showWarning(const QString& text) = 0;
    virtual void focus(const QString& field) = 0;
};

} // namespace qovane

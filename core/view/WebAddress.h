#pragma once

#include <QString>

namespace qovane {

class ControlView;
class Localizer;
class UrlOpener;

// Hands an address to the default browser only when it is an http or https address; anything
// else (file:, javascript:, a bare word from a service answer) is refused with a message in the
// given window. Answers whether the address was handed over.
bool openWebAddress(UrlOpener& opener, const QString& address, ControlView& window, const Localizer& localizer);

bool isWebAddress(const QString& address);

} // namespace qovane

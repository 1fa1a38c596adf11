/*
 * Builds the helper interface's introspection XML from the method list both sides share, cutting
 * each in and out signature into complete types so that each type becomes one arg element.
 */
#include "helper/Introspection.h"

#include "adapters/dbus/HelperWire.h"

#include <QStringList>

namespace qovane {

QStringList completeTypes(const QString& signature) {
    QStringList types;
    QString current;
    int depth = 0;
    for (const QChar character : signature) {
        current += character;
        // Depth counts open structs and dict entries: in "a{ss}" the 'a' is held back, '{' raises
        // depth to 1, both 's' stay inside, and '}' returns to 0 so "a{ss}" is emitted whole.
        if (character == QLatin1Char('(') || character == QLatin1Char('{'))
            ++depth;
        else if (character == QLatin1Char(')') || character == QLatin1Char('}'))
            --depth;
        // An array's element follows it; a type ends only outside every bracket.
        if (depth == 0 && character != QLatin1Char('a')) {
            types.append(current);
            current.clear();
        }
    }
    return types;
}

QString interfaceIntrospection() {
    // Only the interface element is made; Qt's virtual object introspection wraps it in the node
    // element.
    QString xml =
        QStringLiteral("  <interface name=\"") + QLatin1String(helper_wire::interfaceName) + QStringLiteral("\">\n");
    for (const helper_wire::MethodDescription& method : helper_wire::helperMethods) {
        xml += QStringLiteral("    <method name=\"") + QLatin1String(method.name) + QStringLiteral("\">\n");
        for (const QString& type : completeTypes(QLatin1String(method.inSignature)))
            xml += QStringLiteral("      <arg type=\"") + type + QStringLiteral("\" direction=\"in\"/>\n");
        for (const QString& type : completeTypes(QLatin1String(method.outSignature)))
            xml += QStringLiteral("      <arg type=\"") + type + QStringLiteral("\" direction=\"out\"/>\n");
        xml += QStringLiteral("    </method>\n");
    }
    return xml + QStringLiteral("  </interface>\n");
}

} // namespace qovane

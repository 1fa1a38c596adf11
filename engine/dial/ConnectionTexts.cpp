/*
 * Builds the texts the connection engine shows for a dial: a failed dial's status line, the
 * self-help advice, the online time and the traffic line. Every function is stateless and lets the
 * Localizer choose between the simplified Chinese and the English text. trafficText is built from
 * kilobytesShown and onlineTimeText.
 */
#include "engine/dial/ConnectionTexts.h"

#include "core/i18n/Localizer.h"

#include <QStringList>

#include <cmath>

namespace qovane {

// Codes 930, 691, 619 and 800, and 756 and 633 get their own message, and any other code gets the
// generic "replace the line" one. The code itself is always put in front, so an English 691 reads
// "Error:691 Username or password cannot be verified".
QString dialFailureText(quint32 code, const Localizer& localizer) {
    QString message;
    switch (code) {
    case 930:
        message = localizer.text(QStringLiteral("服务器无法进行身份验证"), QStringLiteral("cannot be authenticated"));
        break;
    case 691:
        message = localizer.text(QStringLiteral("用户名和密码无法验证"),
                                 QStringLiteral("Username or password cannot be verified"));
        break;
    case 619:
    case 800:
        message = localizer.text(QStringLiteral("可能您的网络有限制或此线路存在故障"),
                                 QStringLiteral("May your network to limit or the line fault"));
        break;
    case 756:
    case 633:
        message = localizer.text(QStringLiteral("系统故障，请重新打开客户端或重新启动电脑"),
                                 QStringLiteral("System fault, please open the client or restart the computer"));
        break;
    default:
        message = localizer.text(QStringLiteral("无法连接，请更换线路"),
                                 QStringLiteral("Unable to connect, please replace the line"));
    }
    return localizer.text(QStringLiteral("错误："), QStringLiteral("Error:")) + QString::number(code) + u' ' + message;
}

QString dialAdviceText(const Localizer& localizer) {
    const QStringList simplified = {
        QStringLiteral("无法建立连接，请您尝试以下其中一种或多种操作:"),
        QStringLiteral("1、您的电脑是第一次使用模式二登录，请您重新启动电脑即可"),
        QStringLiteral("2、windows7/8/10系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行"),
        QStringLiteral("3、打开电脑控制面板-->打开管理工具--->打开服务--->把Telephony及server设为自动并启动"),
        QStringLiteral("4、找到c:\\windows\\system32\\logfiles\\wmi\\RTbackup,右键调出他的属性再选择\"安全\","
                       "添加SYSTEM并把它的权限中的完全控制给选上,确定后退出,重起一下即可"),
        QStringLiteral("5、把此程序加入防火墙或防病毒类软件(如360安全卫士)的信任程序中"),
        QStringLiteral("6、关闭客户端后重新打开"),
    };
    const QStringList english = {
        QStringLiteral("Unable to establish a connection, please try one or more of the following operation:"),
        QStringLiteral("1、Your computer is the first use of L2TP protocol to login, please reboot your computer."),
        QStringLiteral("2、The windows7/8/10 system, the need to close the client, then right click the client file "
                       "select run as Administrator"),
        QStringLiteral("3、Open computer control panel -> open administrative tools -> Open Service -> Telephony and "
                       "server is set to automatic and start"),
        QStringLiteral("4、find out c:\\windows\\system32\\logfiles\\wmi\\RTbackup,right key and add SYSTEM to full "
                       "control,exit and relogin"),
        QStringLiteral("5、Add this program to a firewall or antivirus software (such as 360) in the trust program"),
        QStringLiteral("6、To reopen the client software"),
    };
    // Each step ends up as its own paragraph, with a blank line between steps, in both languages.
    const QString paragraphBreak = QStringLiteral("\r\n\r\n");
    return localizer.text(simplified.join(paragraphBreak), english.join(paragraphBreak));
}

QString onlineTimeText(qint64 elapsedMs) {
    // A negative elapsed time, such as a start time later than now, shows as 00:00:00. The
    // division truncates, so 1999 ms counts as one second.
    const qint64 seconds = std::max<qint64>(0, elapsedMs / 1000);
    // 90061000 ms gives 90061 s: 25 hours, which shows as 01, then 1 minute and 1 second, so the
    // text is "01:01:01".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// 1500 bytes shows as 2 KB, but 2500 bytes also shows as 2 KB. The largest quint32, 4294967295,
// shows as 4294967 and fits easily.
qint64 kilobytesShown(quint32 bytes) {
    // nearbyint follows the default rounding mode, which sends ties to the even neighbour.
    return qint64(std::nearbyint(double(bytes) * 0.001));
}

// With an English localizer, the result has the form "Data:2KB/15KB  Time:00:05:03", with sent
// before received.
QString trafficText(quint32 bytesSent, quint32 bytesReceived, qint64 elapsedMs, const Localizer& localizer) {
    const QString amounts = QString::number(kilobytesShown(bytesSent)) + QStringLiteral("KB/") +
                            QString::number(kilobytesShown(bytesReceived)) + QStringLiteral("KB");
    return localizer.text(QStringLiteral("已加速:"), QStringLiteral("Data:")) + amounts +
           localizer.text(QStringLiteral("  在线时间:"), QStringLiteral("  Time:")) + onlineTimeText(elapsedMs);
}

} // namespace qovane

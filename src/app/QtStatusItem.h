// The status item as a QSystemTrayIcon with a context menu holding
// "Settings…" and "Quit Lumra". Main thread.
#pragma once

#include "app/StatusItemHosting.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <optional>
#include <vector>

namespace lumra {

class QtStatusItem final : public StatusItemHosting {
public:
    QtStatusItem();
    ~QtStatusItem() override;

    void setActions(StatusItemActions actions) override;
    void setIcon(const StatusIconStyle& style) override;
    void setAccessibilityText(const QString& text) override;
    void setToolTip(const QString& text) override;
    QRect geometry() const override;
    std::optional<QRect> panelGeometry() const override;
    bool isItemWidget(const QWidget* widget) const override;
    bool isTrayThere() const override;
    // The icon the tray shows.
    QIcon icon() const { return m_trayIcon.icon(); }

private:
    QMenu m_menu;
    QSystemTrayIcon m_trayIcon;
    StatusItemActions m_actions;
    struct CachedIcon {
        StatusIconStyle style;
        QIcon icon;
    };
    std::vector<CachedIcon> m_icons;
    std::optional<StatusIconStyle> m_shownStyle;
};

} // namespace lumra

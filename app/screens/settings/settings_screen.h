#pragma once

#include "models/category.h"
#include "providers/settings_provider.h"
#include "shell/routes.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace karvo {

class AppChip;
class AppSwitch;
class AppButton;
class SectionCard;
class SegmentedControl;
class SettingsSection;
struct SettingsTexts;

// The settings section: appearance, language, text size and menu side (acting at once
// through the preference state), the categories with their add and edit dialogs, and the
// account's reminder settings kept on the server.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(const ViewEnv &env, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // Above this width the two sections of the first two groups stand side by side.
    static constexpr int kPairWidth = 600;
    // The repeat intervals offered, in minutes.
    static constexpr int kRepeatChoices[] = {0, 5, 15, 30, 60};

    // Whether the first two groups stand side by side.
    bool isPaired() const;
    // The text-size segment of a factor: 0 small (below 0.9), 2 large (above 1.1), else 1.
    static int _fontScaleIndex(double factor);
    // "#RRGGBB" as an opaque colour.
    static QColor _hexToColor(const QString &text);
    // The first preset whose background equals the category's, else its icon key ("work"
    // without one).
    static QString _findColorKeyByBg(const TaskCategory &category);

    // The reminder settings shown: the provider's, or the defaults until they are loaded.
    NotificationSettings shownSettings() const;

    // Sends one reminder switch, then reschedules every reminder from the settings as they
    // then stand.
    QCoro::Task<void> _onToggle(NotificationSettingsUpdate update);
    QCoro::Task<void> _showAddCategoryDialog();
    QCoro::Task<void> _showEditCategoryDialog(TaskCategory category);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    void _setTexts();
    void _applyPairs();
    void _applyPreferences();
    void _applyNotifications();
    void _rebuildCategories();
    QWidget *_toggleRow(AppSwitch *&control, QLabel *&label,
                        std::function<NotificationSettingsUpdate(bool)> update);
    QWidget *_repeatRow();
    QWidget *_categoryRow(const TaskCategory &category);
    QWidget *_addCategoryButton();
    void _startToggle(NotificationSettingsUpdate update);
    const SettingsTexts &_texts() const;

    ViewEnv _env;
    bool _loadStarted = false;

    QBoxLayout *_pairs[2] = {nullptr, nullptr};
    SettingsSection *_appearance = nullptr;
    SettingsSection *_language = nullptr;
    SettingsSection *_textSize = nullptr;
    SettingsSection *_menuSide = nullptr;
    SettingsSection *_categories = nullptr;
    SettingsSection *_notifications = nullptr;
    SegmentedControl *_themeControl = nullptr;
    SegmentedControl *_languageControl = nullptr;
    SegmentedControl *_fontControl = nullptr;
    SegmentedControl *_menuControl = nullptr;
    // The controls of the category rows in screen order, "Add category" last.
    QList<QAbstractButton *> _categoryControls;

    AppSwitch *_before15 = nullptr;
    AppSwitch *_before30 = nullptr;
    AppSwitch *_before60 = nullptr;
    AppSwitch *_onDueDay = nullptr;
    AppSwitch *_atExactTime = nullptr;
    AppSwitch *_telegram = nullptr;
    QLabel *_before15Label = nullptr;
    QLabel *_before30Label = nullptr;
    QLabel *_before60Label = nullptr;
    QLabel *_onDueDayLabel = nullptr;
    QLabel *_atExactTimeLabel = nullptr;
    QLabel *_telegramLabel = nullptr;
    QLabel *_repeatLabel = nullptr;
    QList<AppChip *> _repeatChips;
};

} // namespace karvo

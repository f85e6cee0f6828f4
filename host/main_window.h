#pragma once

#include <QMainWindow>

#include <functional>

namespace karvo {

// The main window. Keeps its frame between runs under the autosave name "MainWindow"
// and hands the close button to the application instead of closing.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Called instead of closing when the user presses the close button.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    void saveFrame() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreFrame();

    std::function<void()> m_closeHandler;
};

} // namespace karvo

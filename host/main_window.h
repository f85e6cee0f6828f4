#pragma once

#include <QMainWindow>

namespace karvo {

// The main window. Keeps its frame between runs under the autosave name "MainWindow".
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    void saveFrame() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restoreFrame();
};

} // namespace karvo

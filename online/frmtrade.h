#pragma once
// The trading post window. Its rules live in TradeCore; the window mirrors
// them.
#include "model/programstate.h"
#include "online/tradecore.h"

#include <QWidget>
#include <map>

class QListWidget;
class QTextEdit;

class frmTrade : public QWidget, public ITradeView {
    Q_OBJECT
public:
    // Shows the window (loaded afresh when none is open).
    static frmTrade* Open();
    ~frmTrade() override;

    void PrintStatus(const QString& text, Int32 color) override;
    void ClearList(TradeList list) override;
    void AddLine(TradeList list, const QString& text, Int32 itemData) override;
    std::optional<Int32> SelectedData(TradeList list) const override;
    bool RemoveLineWithData(TradeList list, Int32 itemData) override;
    int LineCount(TradeList list) const override;
    void SelectLine(TradeList list, int row) override;
    QString Text(const QString& control) const override;
    void SetText(const QString& control, const QString& text) override;
    void SetEnabled(const QString& control, bool enabled) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    frmTrade();
    QListWidget* List(TradeList list) const;
    template <typename W>
    W* Named(W* w, const QString& name);
    QWidget* ListingTab(TradeList list, const char* listName, const char* priceCaption,
                        std::initializer_list<const char*> labels,
                        std::initializer_list<std::pair<const char*, const char*>> buttons);

    std::map<QString, QWidget*> controls_;
    QTextEdit* lblStatus = nullptr;
    bool unloaded_ = false;
};

// Plugs the trading post into the online window and the online core.
void InstallTrade();

void ResetTradeWindow();
BM_PROGRAM_STATE_RESET(8, "trade window", ResetTradeWindow)

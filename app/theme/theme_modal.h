#pragma once

#include "components/ui/adaptive_modal.h"
#include "theme/theme.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace karvo {

namespace detail {

template <typename Result>
QCoro::Task<std::optional<Result>> awaitModal(QPointer<AdaptiveModal> modal)
{
    ModalRelay relay;
    if (!modal)
        co_return std::nullopt;
    modal->setRelay(&relay);
    co_await qCoro(&relay, &ModalRelay::done);
    if (modal)
        modal->deleteLater();
    if (!relay.hasValue)
        co_return std::nullopt;
    co_return std::any_cast<Result>(std::move(relay.value));
}

} // namespace detail

// Opens a modal over the window of `context` (corners of radius 24, at most 520 wide and
// 85 % of the window's height, or a bottom sheet) whose content `builder` makes; the
// content closes it with `modal.closeWith(Result)` or `modal.dismiss()`. Completes with
// the value, or with nothing when closed otherwise (Escape, a click outside, the window
// going away). Never runs a nested event loop.
//
// An in-window panel instead of a QDialog: the design dims the window itself and sizes the
// panel to it (a bottom sheet on narrow windows), which a separate top-level dialog window,
// placed and decorated by the window manager, cannot do.
template <typename Result>
QCoro::Task<std::optional<Result>>
showAdaptiveModal(QWidget *context, const Theme &theme,
                  const std::function<QWidget *(AdaptiveModal &)> &builder,
                  ModalOptions options = {})
{
    auto *modal = new AdaptiveModal(context->window(), theme, std::move(options));
    modal->setContent(builder(*modal));
    // The awaiting coroutine starts at once and attaches its relay before the modal shows.
    auto task = detail::awaitModal<Result>(QPointer<AdaptiveModal>(modal));
    modal->open();
    return task;
}

} // namespace karvo

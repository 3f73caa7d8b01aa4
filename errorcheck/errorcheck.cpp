/*
 * Both checks return true for a passing code; otherwise they show the engine's message and return
 * false, so a caller can stop without reporting again.
 */
#include "errorcheck/errorcheck.h"

#include "store/engine/bengine.h"
#include "store/engine/bstatus.h"
#include "winkit/platform.h"

#include <string>

bool windowCheckError(QWidget* owner, const BEngine& engine, int code)
{
    const std::string caption = "Engin Error [" + std::to_string(code) + "]";
    // A deleted record lets the window go on; dialogCheckError reports the same code.
    if (code == stOk || code == stRecordDeleted)
        return true;
    wk::messageBox(owner, engine.getErrorMessage(code), caption, wk::Buttons::ok, wk::Icon::none);
    return false;
}

bool dialogCheckError(QWidget* owner, const BEngine& engine, int code)
{
    if (code == stOk)
        return true;
    wk::messageBox(owner, engine.getErrorMessage(code), "Engine error: ", wk::Buttons::ok,
                   wk::Icon::none);
    return false;
}

/*
 * Ends a chain of table searches with a miss, and calls the entry a search found.
 */
#include <owl/eventhan.h>

int TEventHandler::Find(TEventInfo&, TEqualOperator) {
    return 0;
}

LRESULT TEventHandler::Dispatch(TEventInfo& eventInfo, WPARAM wParam, LPARAM lParam) {
    // Without a successful Find nothing is called.
    if (!eventInfo.Invoke || !eventInfo.Entry)
        return 0;
    return eventInfo.Invoke(eventInfo.Object, *eventInfo.Entry, wParam, lParam);
}

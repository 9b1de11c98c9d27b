/*
 * True only when NameOwner returns S_OK; an unowned name or an unreachable bus gives false.
 */
#include "service/ServiceExistsEvent.h"

#include "service/ComBus.h"

bool OpenTQAMServiceExistsEvent() {
    QString owner;
    return zavro::service::NameOwner(QString::fromLatin1(kTQAMBusName), owner) == zavro::platform::S_OK;
}

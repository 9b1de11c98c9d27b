/*
 * Declares the element classes of the general service settings document through lists of entries:
 * each A entry gives an attribute's name, value type, default and use, and each CHILD or TEXT
 * entry gives a child element. CProxySettings holds only attributes, while CServiceConfig adds an
 * optional ProxySettings child and a text child SSD and is marked as the document root. The
 * matching source file passes the same lists to its type macros, so one edit to a list reaches
 * both the class and its type description.
 */
#pragma once
// The product service's general settings document, root element ServiceConfig.

#include "lmx/Schema.h"

namespace TqXmlServiceConfig {

// Every proxy attribute is optional. Port is kept as a string, so reading does no number check on
// it.
#define TQ_SERVICECONFIG_PROXYSETTINGS_ATTRIBUTES(A) \
    A(Enabled, lmx::xs_boolean, false, optional)     \
    A(UseAuth, lmx::xs_boolean, false, optional)     \
    A(AuthType, lmx::xs_string, {}, optional)        \
    A(Address, lmx::xs_string, {}, optional)         \
    A(Port, lmx::xs_string, {}, optional)            \
    A(UserName, lmx::xs_string, {}, optional)        \
    A(Password, lmx::xs_string, {}, optional)        \
    A(Domain, lmx::xs_string, {}, optional)
// This list is empty, so the reader skips any child element it finds under ProxySettings.
#define TQ_SERVICECONFIG_PROXYSETTINGS_CHILDREN(CHILD, LIST, TEXT)

// A default applies when its attribute is absent. LogLevel, FileCount and RollOverSizeMB are
// unsigned 32-bit, so text that is not a number, or is a negative number other than zero, fails
// the read.
#define TQ_SERVICECONFIG_SERVICECONFIG_ATTRIBUTES(A)                  \
    A(SchemaVersion, lmx::xs_string, "4.0.0", optional)               \
    A(DefaultConfig, lmx::xs_boolean, true, optional)                 \
    A(LogLevel, lmx::xs_unsignedInt, 1, optional)                     \
    A(FileCount, lmx::xs_unsignedInt, 3, optional)                    \
    A(RollOverSizeMB, lmx::xs_unsignedInt, 10, optional)              \
    A(OptInToRavenring, lmx::xs_boolean, false, optional)             \
    A(OptInToRavenringUploadFiles, lmx::xs_boolean, false, optional)  \
    A(EmailAV, lmx::xs_boolean, true, optional)                       \
    A(LastLoggedInUser, lmx::xs_string, {}, optional)                 \
    A(AllowAutomaticInternetAccess, lmx::xs_boolean, false, optional) \
    A(PowerSaveMode, lmx::xs_boolean, false, optional)                \
    A(SiteID, lmx::xs_string, {}, optional)                           \
    A(LogToWindowsEventLog, lmx::xs_boolean, false, optional)         \
    A(HasAntiSpyware, lmx::xs_boolean, true, optional)                \
    A(HasFirewall, lmx::xs_boolean, false, optional)
// Order matters when reading: ProxySettings must come before SSD, because a child that the content
// model has already passed ends the element with an error.
#define TQ_SERVICECONFIG_SERVICECONFIG_CHILDREN(CHILD, LIST, TEXT) \
    CHILD(ProxySettings, CProxySettings, optional)                 \
    TEXT(SSD)

LMX_ELEMENT_CLASS(CProxySettings, TQ_SERVICECONFIG_PROXYSETTINGS_ATTRIBUTES,
                  TQ_SERVICECONFIG_PROXYSETTINGS_CHILDREN)

LMX_ELEMENT_CLASS_BEGIN(CServiceConfig, TQ_SERVICECONFIG_SERVICECONFIG_ATTRIBUTES,
                        TQ_SERVICECONFIG_SERVICECONFIG_CHILDREN)
LMX_DOCUMENT_ROOT
LMX_ELEMENT_CLASS_END

}  // namespace TqXmlServiceConfig

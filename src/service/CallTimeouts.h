#pragma once
// How long the client waits for the product service before it gives up (milliseconds). Every
// call has one of these bounds, so a service that hangs can delay the installer but never freeze
// it; a call that runs out reports RPC_E_TIMEOUT.

namespace zavro::service {

// Looking up who owns the service's name, asked of the bus itself.
inline constexpr int kNameOwnerTimeoutMs = 2000;
// Creating one object: its introspection, answered by the service.
inline constexpr int kCreateTimeoutMs = 3000;
// The liveness call made before every operation.
inline constexpr int kLivenessTimeoutMs = 2000;
// Every other call. Long work (a scan, a definitions merge) only starts inside the call and
// reports through events, so no call legitimately takes long.
inline constexpr int kCallTimeoutMs = 10000;

}  // namespace zavro::service

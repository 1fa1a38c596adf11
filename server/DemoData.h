#pragma once

#include "core/config/AppConfig.h"
#include "server/ServiceDatabase.h"

#include <QDate>

namespace qovane::service::demo {

// The demo's top-up cards, named here so the demo's guide and its tests can use them.
inline constexpr const char* validCardId = "QV2025000000000001";
inline constexpr const char* validCardPassword = "K7m2Q9x4B8n5";
inline constexpr int validCardDays = 30;
inline constexpr const char* expiredCardId = "QV2025000000000002";
inline constexpr const char* expiredCardPassword = "Z3p8W1c6R4t9";
inline constexpr const char* usedCardId = "QV2025000000000003";
inline constexpr const char* usedCardPassword = "H5j9D2v7N3s1";

// Replaces the database's whole content with the demo: accounts demo/demo123 (3 at once,
// Chinese account text), expired/expired123, trial/trial123 (test minutes used up) and
// single/single123 (1 at once); the three cards above; lines in four regions on 127.0.1.x
// covering every marknum class, every L2TP status and a group line; registration on.
void createDemoDatabase(ServiceDatabase& database, const AppConfig& config, const QDate& today);

} // namespace qovane::service::demo

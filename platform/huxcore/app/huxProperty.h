#pragma once

// Names of the application properties (QCoreApplication::setProperty) that a
// program sets at start-up to describe itself; about boxes read them. A
// property that was not set reads as an invalid QVariant.

namespace huxProperty {
namespace QtKeys {

//! Statement that the program belongs to the suite.
constexpr const char PartOfVelquistSuite[] = "huxPartOfVelquistSuite";
//! The version-control revision the program was built from.
constexpr const char ApplicationVersionGit[] = "huxApplicationVersionGit";
//! The certification text shown beside the CE mark.
constexpr const char VelquistCertificationString[] = "huxVelquistCertificationString";
constexpr const char ApplicationOrganizationAddress[] = "huxApplicationOrganizationAddress";
constexpr const char ApplicationEmailAddress[] = "huxApplicationEmailAddress";
constexpr const char ApplicationPhoneNumber[] = "huxApplicationPhoneNumber";

} // namespace QtKeys
} // namespace huxProperty

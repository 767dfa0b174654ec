// Login verification rate. huxLdapUserVerifier::verify for a user in three
// groups (StartTLS with the certificate checked, bind as the user, search the
// entry with its memberships, match the groups) against the same StartTLS,
// bind and search made directly with libldap on the same private slapd,
// measured in the same iterations so that the ratio holds on a noisy machine.
// A ratio of 1 means the verifier adds nothing.

#include "huxBenchRatioReporter.h"
#include "huxLdapUserVerifier.h"
#include "huxTestSlapd.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>
#include <ldap.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *RatioCounter = "rate_ratio_to_libldap";
constexpr const char *UserDn = "uid=jdoe,ou=people,dc=example,dc=com";
constexpr const char *UserPassword = "jdoe-pw";

huxTestSlapd *slapd = nullptr;

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// The same round trips without our code: StartTLS with a TLS context of the
// session's own that checks the certificate against the CA file, bind as the
// user, read memberOf, find the group by its first RDN, unbind.
bool verifyDirectly(const QByteArray &url, const QByteArray &caFile)
{
    LDAP *ld = nullptr;
    if (ldap_initialize(&ld, url.constData()) != LDAP_SUCCESS)
        return false;
    const int version = LDAP_VERSION3;
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int clientContext = 0;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, caFile.constData());
    berval password { ber_len_t(std::strlen(UserPassword)), const_cast<char *>(UserPassword) };
    bool member = false;
    if (ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &clientContext) == LDAP_OPT_SUCCESS
        && ldap_start_tls_s(ld, nullptr, nullptr) == LDAP_SUCCESS
        && ldap_sasl_bind_s(ld, UserDn, LDAP_SASL_SIMPLE, &password, nullptr, nullptr, nullptr)
            == LDAP_SUCCESS) {
        char memberOf[] = "memberOf";
        char *attributes[] = { memberOf, nullptr };
        timeval limit { 10, 0 };
        LDAPMessage *result = nullptr;
        if (ldap_search_ext_s(ld, "ou=people,dc=example,dc=com", LDAP_SCOPE_SUBTREE,
                              "(&(uid=jdoe))", attributes, 0, nullptr, nullptr, &limit, 0, &result)
                == LDAP_SUCCESS
            && ldap_count_entries(ld, result) == 1) {
            LDAPMessage *entry = ldap_first_entry(ld, result);
            berval **values = ldap_get_values_len(ld, entry, memberOf);
            for (int i = 0; values && values[i] && !member; ++i)
                member = std::strncmp(values[i]->bv_val, "cn=Research,", 12) == 0;
            ldap_value_free_len(values);
        }
        ldap_msgfree(result);
    }
    ldap_unbind_ext(ld, nullptr, nullptr);
    return member;
}

void BM_VerifyUserInThreeGroups(benchmark::State &state)
{
    huxLdapUserVerifier verifier;
    verifier.setServerAddress(huxTestSlapd::host());
    verifier.setServerPort(slapd->port());
    verifier.setCaCertificateFile(slapd->caCertificateFile()); // StartTLS, the default
    verifier.setUserBaseDn(QStringLiteral("ou=people,dc=example,dc=com"));
    verifier.setUidAttribute(QStringLiteral("uid"));
    verifier.setUserGroups({ QStringLiteral("Administrators"), QStringLiteral("Research") });
    const QString password = QString::fromLatin1(UserPassword);
    const QByteArray url =
        QStringLiteral("ldap://%1:%2").arg(huxTestSlapd::host()).arg(slapd->port()).toUtf8();
    const QByteArray caFile = QFile::encodeName(slapd->caCertificateFile());
    if (verifier.verify(QStringLiteral("jdoe"), password) != huxLdapUserVerifier::VerifyOk
        || !verifyDirectly(url, caFile)) {
        state.SkipWithError("the test directory does not verify jdoe");
        return;
    }

    double verifierSeconds = 0;
    double directSeconds = 0;
    for (auto _ : state) {
        const auto directStart = Clock::now();
        benchmark::DoNotOptimize(verifyDirectly(url, caFile));
        const auto verifierStart = Clock::now();
        benchmark::DoNotOptimize(verifier.verify(QStringLiteral("jdoe"), password));
        const auto verifierEnd = Clock::now();

        directSeconds += secondsBetween(directStart, verifierStart);
        const double seconds = secondsBetween(verifierStart, verifierEnd);
        verifierSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    // verifications per second of ours over those of plain libldap
    state.counters[RatioCounter] = directSeconds / verifierSeconds;
    state.counters["verifications_per_second"] =
        benchmark::Counter(double(state.iterations()) / verifierSeconds);
    state.counters["libldap_per_second"] =
        benchmark::Counter(double(state.iterations()) / directSeconds);
}
BENCHMARK(BM_VerifyUserInThreeGroups)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // a deployment keeps the verifier's debug messages off
    QLoggingCategory::setFilterRules(QStringLiteral("hux.ldap.debug=false"));
    huxTestSlapd server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_huxLdap: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    slapd = &server;
    huxBenchRatioReporter reporter(
        { RatioCounter }, [](const std::string &name, const std::vector<double> &ratios) {
            return huxBenchRatioReporter::rateRatioLine(
                name, ratios.at(0), "the same StartTLS, bind and search made directly with libldap",
                0.8);
        });
    return reporter.run(argc, argv);
}

/*
 * Checks how server settings are built from defaults, a settings file and command line flags, and
 * which of them are refused. Most tests go through one helper that turns a list of words into an
 * argument vector, while the shipped example file is loaded directly, from a path under
 * ZORVEX_SOURCE_DIR. Bad values have to fail during parsing, whereas the rule for dev mode
 * addresses is a separate check made on the finished settings.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "server/config/config.h"
#include "tests/server/temp_dir.h"

namespace zorvex::server {
namespace {

// Puts a program name in front, since argv[0] is not an option. The pointers in argv point into
// args, which is held by value and so outlives the call.
CommandLine parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"zorvex-server"};
    for (const auto& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Config, TheExampleFileIsValid) {
    ServerConfig c;
    loadConfigFile(c, std::string(ZORVEX_SOURCE_DIR) + "/server/zorvex-server.conf.example");
    EXPECT_EQ(c.port, 8033);
    EXPECT_EQ(c.undoPacks.size(), 3u);
    EXPECT_EQ(c.undoPacks[1].productId, "zorvex.undos.15");
    EXPECT_EQ(c.zones.size(), defaultZones().size());
}

TEST(Config, FlagsOverTheFile) {
    TempDir dir;
    const auto file = (dir.path() / "z.conf").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // parse() opens the file.
    std::ofstream(file) << "# comment\nport = 9000\nthreads=4\nprize_daily = 40.5\n";
    // Mixes both spellings, "--port=9100" and "--data-dir /srv/z". The port is in the file too,
    // and the flag wins over its 9000; threads is only in the file, so its 4 stays.
    const CommandLine cl = parse({"--config", file, "--port=9100", "--data-dir", "/srv/z", "--dev"});
    EXPECT_EQ(cl.config.port, 9100);
    EXPECT_EQ(cl.config.threads, 4);
    EXPECT_EQ(cl.config.dataDir, "/srv/z");
    EXPECT_EQ(cl.config.databasePath(), "/srv/z/zorvex.db");
    EXPECT_TRUE(cl.config.devMode);
    EXPECT_DOUBLE_EQ(cl.config.prizes.at("daily"), 40.5);
    EXPECT_TRUE(parse({"--help"}).help);
    const CommandLine proxied = parse({"--trusted-proxies", "10.0.0.1, ::1", "--lease-seconds", "3"});
    EXPECT_EQ(proxied.config.trustedProxies, (std::vector<std::string>{"10.0.0.1", "::1"}));
    EXPECT_EQ(proxied.config.leaseSeconds, 3);

    // The first zone gives only a score, so the other keys may be left out.
    const auto zones = parse({"--zones", R"([{"score":0},{"score":10,"multiplier":2,"name":"Ten"}])"}).config.zones;
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[1].multiplier, 2);
}

TEST(Config, BadSettingsAreRefused) {
    // Among these are a port above 65535, a number with trailing letters, a flag without its
    // value, zones whose scores fall from 5 to 1, and a host name where a proxy address is needed.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port", "12x"},     {"--nonsense", "1"},   {"--sync", "sometimes"},
        {"--port"},          {"--zones", "[{]"},    {"--zones", "[{\"score\":5},{\"score\":1}]"},
        {"stray"},           {"--prize_cake", "1"}, {"--password-hash", "none"},
        {"--rewarded-undos-per-day", "-1"}, {"--rewarded-undos-per-day", "ten"},
        {"--trusted-proxies", "balancer.example"}, {"--lease-seconds", "0"},
    };
    for (const auto& args : bad) EXPECT_THROW(parse(args), ConfigError) << args[0];
}

// Dev mode hands out confirmation codes: off loopback it takes a second flag.
TEST(Config, DevModeOffLoopbackNeedsTheSecondFlag) {
    struct Case {
        std::vector<std::string> args;
        bool starts;
    };
    const std::vector<Case> cases = {
        {{"--dev"}, true},
        {{"--dev", "--address", "127.0.0.5"}, true},
        {{"--dev", "--address", "::1"}, true},
        {{"--dev", "--address", "localhost"}, true},
        {{"--dev", "--address", "0.0.0.0"}, false},
        {{"--dev", "--address", "192.0.2.7"}, false},
        {{"--dev", "--address", "::"}, false},
        {{"--dev", "--address", "0.0.0.0", "--dev-off-loopback"}, true},
        {{"--address", "0.0.0.0"}, true},
    };
    for (const auto& c : cases) {
        // Parsing accepts every case, so it stays outside the expectations; only checkDevAddress()
        // may throw.
        const ServerConfig config = parse(c.args).config;
        if (c.starts) EXPECT_NO_THROW(checkDevAddress(config)) << config.address;
        else EXPECT_THROW(checkDevAddress(config), ConfigError) << config.address;
    }
}

// The example is for a real deployment: no dev mode, no sandbox store.
TEST(Config, TheExampleFileHasNoSandboxStore) {
    ServerConfig c;
    loadConfigFile(c, std::string(ZORVEX_SOURCE_DIR) + "/server/zorvex-server.conf.example");
    EXPECT_FALSE(c.devMode);
    EXPECT_FALSE(c.sandboxStoreOn());
    // The sandbox store follows dev mode unless its own flag says otherwise.
    EXPECT_TRUE(parse({"--dev"}).config.sandboxStoreOn());
    EXPECT_FALSE(parse({"--dev", "--sandbox-store", "false"}).config.sandboxStoreOn());
}

}  // namespace
}  // namespace zorvex::server

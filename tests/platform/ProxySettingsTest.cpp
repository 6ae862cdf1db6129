#include <gtest/gtest.h>

#include "platform/ProxySettings.h"

namespace {

struct ProxyCase {
  const char* text;
  bool found;
  ProxySettings proxy;
};

const ProxyCase kProxyCases[] = {
    {"proxy.example:3128", true, {"proxy.example", 3128, "", ""}},
    {"http://proxy.example:8080/", true, {"proxy.example", 8080, "", ""}},
    {"http://proxy.example", true, {"proxy.example", 0, "", ""}},
    {"proxy.example", true, {"proxy.example", 0, "", ""}},
    {"http://keeper:s%40cret@proxy.example:3128", true, {"proxy.example", 3128, "keeper", "s@cret"}},
    {"socks5h://proxy.example:1080", true, {"socks5h://proxy.example", 1080, "", ""}},
    {"http://[::1]:3128", true, {"[::1]", 3128, "", ""}},
    {"  proxy.example:3128 \n", true, {"proxy.example", 3128, "", ""}},
    {"", false, {}},
    {"http://", false, {}},
    {"http://proxy.example:notaport", false, {}},
};

TEST(ProxySettingsTest, ReadsOneVariableValue) {
  for (const ProxyCase& c : kProxyCases) {
    ProxySettings proxy;
    EXPECT_EQ(ProxyDiscovery::Parse(QString::fromUtf8(c.text), &proxy), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(proxy, c.proxy) << c.text;
    }
  }
}

// Restores the proxy variables a test changes.
class ProxyEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"};
  void SetUp() override {
    for (const char* name : kNames) {
      saved.push_back(qgetenv(name));
      qunsetenv(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved[i].isNull()) qunsetenv(kNames[i]);
      else qputenv(kNames[i], saved[i]);
    }
  }
  std::vector<QByteArray> saved;
};

TEST_F(ProxyEnvironment, TheProxyForHttpsComesFirstAndHttpServesWhenAlone) {
  EXPECT_EQ(ProxyDiscovery::FromEnvironment(), ProxySettings{});
  qputenv("http_proxy", "plain.example:80");
  EXPECT_EQ(ProxyDiscovery::FromEnvironment().host, "plain.example");
  qputenv("HTTPS_PROXY", "secure.example:443");
  EXPECT_EQ(ProxyDiscovery::FromEnvironment().host, "secure.example");
  qputenv("https_proxy", "lower.example:1");
  EXPECT_EQ(ProxyDiscovery::FromEnvironment().host, "lower.example");
}

TEST_F(ProxyEnvironment, AValueThatIsNoProxyIsToldWithoutItsText) {
  qputenv("https_proxy", "http://keeper:secret@:99999");
  QString problem;
  EXPECT_EQ(ProxyDiscovery::FromEnvironment(&problem), ProxySettings{});
  EXPECT_EQ(problem, "The proxy variable https_proxy holds no proxy address; no proxy is used.");
}

}  // namespace

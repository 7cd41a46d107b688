#include <gtest/gtest.h>
#include "platform/engine.h"
TEST(Engine, Builds) { rp::Engine e; }

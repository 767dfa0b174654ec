#pragma once

// included from below and from above: no arrow back up
struct Base
{ };

# The two set-up commands of the README.
.PHONY: play test deps build

deps:
	scripts/install-deps.sh

build: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	cmake --build build/release -j $$(nproc) --target zorvex zorvex-server zorvex-load zorvex-bot zorvex-gallery zorvex-view zorvex-sounds zorvex-screens zorvex-idle

play: build
	scripts/play.sh

test: deps
	scripts/test.sh

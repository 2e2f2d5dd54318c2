/*
 * Sets up the log stream first and then opens the data files, so that warnings raised while
 * opening them already go to the chosen stream at the chosen level.
 */
#include "game/engine_setup.hpp"

#include "game/data_files.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::game {

storage::SessionLock set_up_engine(engine::Engine& engine, const std::filesystem::path& data_dir,
                                   const LogOutput& output) {
    engine::EngineHost(engine).logger().enable_memory(false);
    engine::EngineHost(engine).logger().attach_stream(output.stream);
    engine::EngineHost(engine).logger().set_stream_level(output.level);
    return open_data_files(engine, data_dir);
}

}  // namespace sortie::game

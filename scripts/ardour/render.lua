-- Renders a standard MIDI file through one instrument plug-in in a headless Ardour session and
-- exports the master bus to a WAV file. Run by ardour7-lua with the "None (Dummy)" backend
-- (scripts/ci.d/70-ardour.sh). Settings come from the environment:
--   ZP_SESSION    folder for the new session (must not exist)
--   ZP_MIDI       the MIDI file to play
--   ZP_PLUGIN     the plug-in's name (VST2, VST3) or URI (LV2)
--   ZP_TYPE       LV2, VST3 or LXVST
--   ZP_SECONDS    length of the export
--   ZP_PLAYER     where to write the MIDI file player (a Lua DSP script in the scripts folder)
-- Ardour 7 cannot import a MIDI file without its editor, so the file's notes reach the track
-- through a small Lua DSP processor placed before the instrument, written here from the file.

local rate = 48000

local function fail (message)
	print ("render.lua: " .. message)
	quit ()
	os.exit (1)
end

local function env (name)
	local value = os.getenv (name)
	if value == nil or value == "" then fail ("missing " .. name) end
	return value
end

-- Standard MIDI file: note-on and note-off events of every track, in seconds.
local function read_midi_file (path)
	local f = io.open (path, "rb") or fail ("cannot open " .. path)
	local data = f:read ("a")
	f:close ()

	local pos = 1
	local function u8 () local b = data:byte (pos); pos = pos + 1; return b or fail ("MIDI file ends early") end
	local function u16 () return u8 () * 256 + u8 () end
	local function u32 () return u16 () * 65536 + u16 () end
	local function varlen ()
		local v = 0
		repeat local b = u8 (); v = v * 128 + (b % 128) until b < 128
		return v
	end

	if data:sub (1, 4) ~= "MThd" then fail ("not a MIDI file: " .. path) end
	pos = 5
	local header_length = u32 ()
	local _ = u16 ()
	local tracks = u16 ()
	local division = u16 ()
	pos = 9 + header_length
	if division >= 32768 then fail ("SMPTE time division is not supported") end

	-- Tempo changes are collected from every track first, then ticks become seconds.
	local raw, tempos = {}, { { tick = 0, usec = 500000 } }
	for _ = 1, tracks do
		if data:sub (pos, pos + 3) ~= "MTrk" then fail ("bad track chunk") end
		pos = pos + 4
		local track_end = u32 () + pos
		local tick, status = 0, 0
		while pos < track_end do
			tick = tick + varlen ()
			local b = u8 ()
			if b >= 128 then status = b else pos = pos - 1 end
			if status == 0xff then
				local kind = u8 ()
				local len = varlen ()
				if kind == 0x51 and len == 3 then
					tempos[#tempos + 1] = { tick = tick, usec = u8 () * 65536 + u8 () * 256 + u8 () }
				else
					pos = pos + len
				end
				status = 0
			elseif status == 0xf0 or status == 0xf7 then
				pos = pos + varlen ()
				status = 0
			else
				local kind = status - status % 16
				local d1 = u8 ()
				local d2 = (kind == 0xc0 or kind == 0xd0) and 0 or u8 ()
				if kind == 0x90 or kind == 0x80 then
					raw[#raw + 1] = { tick = tick, bytes = { status, d1, d2 } }
				end
			end
		end
		pos = track_end
	end

	table.sort (tempos, function (a, b) return a.tick < b.tick end)
	local function seconds (tick)
		local s, last_tick, usec = 0, 0, 500000
		for _, t in ipairs (tempos) do
			if t.tick > tick then break end
			s = s + (t.tick - last_tick) * usec / division / 1e6
			last_tick, usec = t.tick, t.usec
		end
		return s + (tick - last_tick) * usec / division / 1e6
	end

	local events = {}
	for _, e in ipairs (raw) do events[#events + 1] = { seconds = seconds (e.tick), bytes = e.bytes } end
	table.sort (events, function (a, b) return a.seconds < b.seconds end)
	return events
end

-- The DSP processor: sends each event in the process cycle that holds its sample.
local function write_player (path, events)
	local f = io.open (path, "w") or fail ("cannot write " .. path)
	f:write ('ardour { ["type"] = "dsp", name = "ZP MIDI File Player", category = "Utility", license = "MIT",\n')
	f:write ('         description = [[Plays the notes of one MIDI file, written by render.lua]] }\n')
	f:write ("local events = {\n")
	for _, e in ipairs (events) do
		f:write (string.format ("  { %d, %d, %d, %d },\n", math.floor (e.seconds * rate + 0.5), e.bytes[1], e.bytes[2], e.bytes[3]))
	end
	f:write ("}\n")
	f:write ([[
function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end
function dsp_run (_, _, n_samples)
	local start = Session:transport_sample ()
	local n = 1
	for _, e in ipairs (events) do
		if Session:transport_rolling () and e[1] >= start and e[1] < start + n_samples then
			midiout[n] = { time = e[1] - start + 1, data = { e[2], e[3], e[4] } }
			n = n + 1
		end
	end
end
]])
	f:close ()
end

local session_dir = env ("ZP_SESSION")
local seconds = tonumber (env ("ZP_SECONDS"))
write_player (env ("ZP_PLAYER"), read_midi_file (env ("ZP_MIDI")))

if not AudioEngine:set_backend ("None (Dummy)", "", "") then fail ("no dummy backend") end
AudioEngine:set_sample_rate (rate)
AudioEngine:set_buffer_size (512)
if AudioEngine:start (false) ~= 0 then fail ("the audio engine did not start") end

local s = create_session (session_dir, "render", rate)
if not s then fail ("could not create the session") end

local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3, LXVST = ARDOUR.PluginType.LXVST, Lua = ARDOUR.PluginType.Lua }
local plugin_type = types[env ("ZP_TYPE")] or fail ("unknown plug-in type")

local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1,
	"Instrument", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()
if track:isnil () then fail ("no MIDI track") end

local instrument = ARDOUR.LuaAPI.new_plugin (Session, env ("ZP_PLUGIN"), plugin_type, "")
if instrument:isnil () then fail ("Ardour cannot load the plug-in " .. env ("ZP_PLUGIN")) end
track:add_processor_by_index (instrument, 0, nil, true)

local player = ARDOUR.LuaAPI.new_luaproc (Session, "ZP MIDI File Player")
if player:isnil () then fail ("the MIDI file player did not load") end
track:add_processor_by_index (player, 0, nil, true)

local export = Session:simple_export ()
export:set_name ("render")
export:set_folder (session_dir)
export:set_range (0, math.floor (seconds * rate))
if not export:set_preset ("8d4e2b71-0c5a-4f39-b6e8-2a7c9d1f3e55") then fail ("no float WAV export preset (scripts/ardour/export)") end
if not export:check_outputs () then fail ("the master bus has no outputs to export") end
if not export:run_export () then fail ("the export failed") end
print ("render.lua: exported")
io.stdout:flush ()

close_session ()
quit ()

-- Drives the language server from Neovim's own LSP client: opens a source
-- file with a mistake, waits for its diagnostics, asks for a completion list
-- and a hover, and writes what it got, one fact a line, to $TARNEX_LSP_RESULT.
-- Run headless: TARNEX_LSP_CMD=... TARNEX_LSP_FILE=... nvim --headless -u NONE -c 'luafile nvim_client.lua'
local out = {}
local function log(line) table.insert(out, (line:gsub('\n', ' | '))) end

local ok, err = pcall(function()
  local file = vim.env.TARNEX_LSP_FILE
  local id = vim.lsp.start_client({
    name = 'tarnexc',
    cmd = vim.split(vim.env.TARNEX_LSP_CMD, ' ', { trimempty = true }),
    root_dir = vim.fn.fnamemodify(file, ':h'),
  })
  if not id then error('the client did not start') end
  vim.cmd('edit ' .. vim.fn.fnameescape(file))
  local buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buf, id)

  local arrived = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20)
  log('diagnostics arrived: ' .. tostring(arrived))
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    log(string.format('diagnostic %d:%d %d %s', d.lnum, d.col, d.severity, d.message))
  end

  local uri = vim.uri_from_bufnr(buf)
  local function ask(method, line, character)
    local answers = vim.lsp.buf_request_sync(buf, method, {
      textDocument = { uri = uri },
      position = { line = line, character = character },
    }, 20000)
    for _, answer in pairs(answers or {}) do
      if answer.err then log(method .. ' error ' .. vim.inspect(answer.err)) end
      return answer.result
    end
  end
  local last = vim.api.nvim_buf_line_count(buf) - 1
  local text = vim.api.nvim_buf_get_lines(buf, last, last + 1, false)[1]
  local completion = ask('textDocument/completion', last, #text) or {}
  for _, item in ipairs(completion.items or completion) do
    log('completion ' .. item.label .. ' ' .. tostring(item.kind))
  end
  local hover = ask('textDocument/hover', 0, 8)
  if hover then log('hover ' .. hover.contents.value) end

  -- An edit in the buffer is sent and checked again: the mistake is gone.
  vim.api.nvim_buf_set_lines(buf, 2, 3, false, { '  RETURN n + score' })
  vim.api.nvim_buf_set_lines(buf, last, last + 1, false, { 'score = Add(1)' })
  local cleared = vim.wait(20000, function() return #vim.diagnostic.get(buf) == 0 end, 20)
  log('cleared after the edit: ' .. tostring(cleared))

  vim.lsp.stop_client(id)
  vim.wait(5000, function() return vim.lsp.get_client_by_id(id) == nil end, 20)
end)
if not ok then log('lua error ' .. tostring(err)) end
vim.fn.writefile(out, vim.env.TARNEX_LSP_RESULT)
vim.cmd('qa!')
